/*
 * Runs a mode page on tiles kept in videoWidgets for the life of the page. The first enterMode has
 * the subclass fill the list through CreateVideo, and later entries refresh the mute state and
 * alert text of the existing tiles from userList. Between entries leave() hides the videos without
 * removing tiles, and the channel slots update the one tile whose uid joined or left.
 */
#include "widget/owntilesmode.h"

#include "biz/im/imtext.h"
#include "utility/translatelanguage.h"
#include "utility/userlist.h"
#include "widget/widgetvideoitem.h"
#include "widget/widgetvideoitemlist.h"

#include <QtDebug>

OwnTilesMode::OwnTilesMode(QWidget* parent)
    : WidgetClassMode(parent)
    , videoWidgets(std::make_unique<WidgetVideoItemList>())
{
}

// Defaulted here, where the list's header is included, because unique_ptr needs the complete type
// to delete it.
OwnTilesMode::~OwnTilesMode() = default;

void OwnTilesMode::enterMode(ClassModeHost* host, WidgetVideoItemList* previousTiles)
{
    Q_UNUSED(host)
    setFocus(Qt::OtherFocusReason);
    if (!userList || !videoWidgets) {
        qWarning("videoWidgets or videoWidgets is NULL.");
        return;
    }
    Q_UNUSED(previousTiles)
    // The tiles are built once, on the first entry; building them again would put a second set of
    // tiles on the page.
    if (videoWidgets->count() == 0) {
        // CreateVideo must add its tiles to videoWidgets, since the count marks the page as built;
        // if it adds none, the next entry calls it again. The refresh below is skipped this time,
        // so it also has to give new tiles their starting state.
        CreateVideo(*userList);
        return;
    }
    Translatelanguage* texts = Translatelanguage::instance();
    for (int i = 0; i < videoWidgets->count(); ++i) {
        WidgetVideoItem* item = videoWidgets->getWidgetByIdx(i);
        if (!item)
            break;
        item->showVideo();
        item->muteVideo(false);
        const QString uid = item->getUserInfo().uid;
        const bool inChannel = userList->getIsInChannel(uid);
        // Absence is tested before the camera state, so an absent member whose video is also muted
        // reads as not yet arrived rather than as camera off.
        if (!inChannel) {
            item->muteVideo(true);
            item->setAlertText(texts->getText(QStringLiteral("notcomingyet")));
        } else if (userList->getIsMuteVideo(uid)) {
            item->muteVideo(true);
            item->setAlertText(texts->getText(QStringLiteral("cameraNotOpen")));
        } else {
            item->muteVideo(false);
            item->setAlertText(QString());
        }
        qInfo().noquote() << QStringLiteral("是否加入房间：") << inChannel;
        item->hideTool();
        updateMemberTile(uid);
    }
}

void OwnTilesMode::leave()
{
    for (int i = videoWidgets->count() - 1; i >= 0; --i) {
        if (WidgetVideoItem* item = videoWidgets->getWidgetByIdx(i))
            item->hideVideo();
    }
}

void OwnTilesMode::destoryMode()
{
    // The tiles stay in videoWidgets, so the page can be entered again without building them anew.
    leave();
}

void OwnTilesMode::setVideoVisible(QString uid, bool visible)
{
    WidgetVideoItem* item = videoWidgets->getWidgetByUid(uid);
    if (!item)
        return;
    if (visible)
        item->showVideo();
    else
        item->hideVideo();
}

void OwnTilesMode::slot_onChannelUserJoined(QString uid)
{
    qInfo().noquote()
        << QStringLiteral("videoTxt start slot_onChannelUserJoined, uid:%1").arg(ImText::cut(uid));
    // A member without a tile is passed over; joining does not create one.
    if (WidgetVideoItem* item = videoWidgets->getWidgetByUid(uid)) {
        qInfo("videoTxt pItem not NULL");
        item->muteVideo(false);
        item->setRenderFlag(true);
        item->showVideo();
        item->setIsInChannel(true);
        item->setAlertText(QString());
        item->hideTool();
    }
    qInfo().noquote()
        << QStringLiteral("videoTxt end slot_onChannelUserJoined, uid:%1").arg(ImText::cut(uid));
}

void OwnTilesMode::slot_onChannelUserLeaved(QString uid)
{
    if (WidgetVideoItem* item = videoWidgets->getWidgetByUid(uid)) {
        item->muteVideo(true);
        // This text lasts until the next enterMode, which writes each tile's alert afresh from
        // userList.
        item->setAlertText(item->getUserInfo().nickname
            + Translatelanguage::instance()->getText(QStringLiteral("alreadyleftclassroom")));
        item->hideVideo();
        item->setIsInChannel(false);
    }
    qDebug().noquote() << QStringLiteral("slot_onChannelUserLeaved, uid:%1").arg(ImText::cut(uid));
}

WidgetVideoItemList* OwnTilesMode::getVideoList()
{
    // The page keeps ownership; callers must not delete the list.
    return videoWidgets.get();
}
