/*
 * Arranges the lesson's video tiles on one page: the teacher's tile goes into the page layout,
 * while a student's tile floats above it. CreateVideo builds the tiles from the member list and
 * sets the mute state and notice of those that can be shown. It also remembers the floating tile
 * in m_cornerTile, which paintEvent reads to keep that tile in its corner.
 */
#include "widget/fullmodelwidget.h"

#include "mgr/globalcurrentuser.h"
#include "mgr/singleton.h"
#include "role/buildrole.h"
#include "ui_fullmodelwidget.h"
#include "utility/translatelanguage.h"
#include "utility/userlist.h"
#include "widget/classmodehost.h"
#include "widget/widgetvideoitemlist.h"
#include "widget/widgetvideoitems.h"
#include "widget/widgetvideoitemt.h"

#include <QtDebug>

FullModelWidget::FullModelWidget(QWidget* parent)
    : FullModel(parent)
    , ui(new Ui::FullModelWidget)
{
    ui->setupUi(this);
}

FullModelWidget::~FullModelWidget()
{
    delete ui;
}

void FullModelWidget::enterMode(ClassModeHost* host, WidgetVideoItemList* previousTiles)
{
    FullModel::enterMode(host, previousTiles);
    // Without a host the page keeps the lesson it already had.
    if (host)
        m_lesson = host->lesson();
}

void FullModelWidget::CreateVideo(const UserList& users)
{
    qInfo("CreateVideo()  this:%p", static_cast<void*>(this));
    videoWidgets->init(users, this);
    const QString ownUid = Singleton<GlobalCurrentUser>::instance()->getUserId();
    Translatelanguage* texts = Translatelanguage::instance();
    for (int i = 0; i < videoWidgets->count(); ++i) {
        WidgetVideoItem* item = videoWidgets->getWidgetByIdx(i);
        if (!item)
            break;
        const UserInfo member = item->getUserInfo();
        item->muteVideo(member.getIsMuteVideo());
        if (!item->showVideo()) {
            // Its previous state stays: neither laid out nor placed in the corner.
            qWarning("CreateVideo: the video of tile %d could not be shown", i);
            continue;
        }
        if (member.userType == 2) {
            item->setAlertText(
                member.getIsMuteVideo() ? texts->getText(QStringLiteral("cameraNotOpen")) : QString());
            ui->mainwidgetLayout->addWidget(item);
            if (isStudentApp() != 1) {
                if (auto* teacherTile = qobject_cast<WidgetVideoItemT*>(item))
                    teacherTile->addZoomButton();
            }
            continue;
        }
        // The signed-in user counts as present even when the channel list does not have them. The
        // test for an empty own id keeps a member with an empty uid from passing as that user.
        const bool present = users.getIsInChannel(member.uid) || (!ownUid.isEmpty() && member.uid == ownUid);
        // Being absent outranks the mute mark: a member who is not in the channel gets the
        // "notcomingyet" notice and a muted tile, whatever the list says about their camera.
        if (present && users.getIsMuteVideo(member.uid)) {
            item->muteVideo(true);
            item->setAlertText(texts->getText(QStringLiteral("cameraNotOpen")));
        } else if (present) {
            item->setAlertText(QString());
            item->muteVideo(false);
        } else {
            item->setAlertText(texts->getText(QStringLiteral("notcomingyet")));
            item->muteVideo(true);
        }
        item->setRenderFlag(true);
        // Each student tile replaces the one before. The pointer turns null when the tile is
        // deleted, and paintEvent then skips the placing.
        if (auto* studentTile = qobject_cast<WidgetVideoItemS*>(item))
            m_cornerTile = studentTile;
    }
}

void FullModelWidget::updateMemberTile(const QString& uid)
{
    Q_UNUSED(uid)
}

void FullModelWidget::paintEvent(QPaintEvent* event)
{
    if (m_cornerTile) {
        const int w = m_cornerTile->width();
        const int h = m_cornerTile->height();
        // A QRect made from two points includes both of them: on a page 800 wide, a tile of 200 by
        // 150 spans x 600 to 799 and y 1 to 150, which keeps its size.
        const QRect corner(QPoint(width() - w, 1), QPoint(width() - 1, h));
        // Once the tile is in place the rectangles match, so later repaints move nothing and cause
        // no further geometry changes.
        if (m_cornerTile->geometry() != corner)
            m_cornerTile->setGeometry(corner);
    }
    FullModel::paintEvent(event);
}
