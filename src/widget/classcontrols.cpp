/*
 * Carries out the controls of a lesson on its video tiles and member list. A permission change
 * goes out as a message and is then noted in the member's stored flags, while an incoming order is
 * checked for its addressee and sender before it touches the own tile. Selecting a student
 * combines the enlarged view, the microphone buttons and m_lastClicked, which has to name the
 * selected tile until hideSelectVideo has ended the selection. Playing a video ends such a
 * selection and then resets the microphone buttons. Steps a page may replace go through the page
 * methods, which prefer its callbacks.
 */
#include "widget/classcontrols.h"

#include "biz/im/imtext.h"
#include "mgr/actionlog.h"
#include "mgr/message/memberordercheck.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "utility/translatelanguage.h"
#include "utility/userlist.h"
#include "widget/widgetbigvideo.h"
#include "widget/widgetvideoitem.h"
#include "widget/widgetvideoitemlist.h"
#include "widget/widgetvideoitems.h"

#include <QtDebug>

namespace {
QString address(const void* pointer)
{
    return QString::asprintf("%p", pointer);
}

constexpr int kStudent = 1;
constexpr int kTeacher = 2;
} // namespace

ClassControls::ClassControls(WidgetVideoItemList* tiles, QObject* parent)
    : QObject(parent)
    , m_tiles(tiles)
{
}

ClassControls::~ClassControls() = default;

void ClassControls::setBigVideo(WidgetBigVideo* view)
{
    m_bigVideo = view;
}

// ---- permissions ----

int ClassControls::controlFlagsAfter(int flags, int type, bool enable)
{
    // The flags mark what is disabled, so enabling clears bits and disabling sets them: 5 with
    // type 4 enabled gives 1, and 1 with type 4 disabled gives 5 again.
    return enable ? (flags & ~type) : (flags | type);
}

void ClassControls::sendFunctionalControl(const QString& uid, bool enable, ControlTyp type)
{
    FunctionControl control;
    control.classid = classId();
    control.type = type;
    control.uid = uid;
    control.enabled = enable ? 1 : 0;
    Singleton<SendAndReceiveMsg>::instance()->sendMsg(control, IMMsgType::FunctionControl, ownUid(), uid);
}

void ClassControls::storeControlFlags(const QString& uid, int type, bool enable)
{
    UserList* members = this->members();
    UserInfo member;
    // A member missing from the list is skipped here, although the order to them has already been
    // sent.
    if (!members || !members->getUserInfoByUid(uid, member))
        return;
    // member is a copy, so the change counts only once it is written back on the next line.
    member.disabledFunctions = controlFlagsAfter(member.disabledFunctions, type, enable);
    members->setUserInfoByUid(member);
}

void ClassControls::setEnableAudio(const QString& uid, bool enable)
{
    sendFunctionalControl(uid, enable, ControlTyp_Audio);
    storeControlFlags(uid, ControlTyp_Audio, enable);
}

void ClassControls::setEnableDraw(const QString& uid, bool enable)
{
    sendFunctionalControl(uid, enable, ControlTyp_Draw);
    storeControlFlags(uid, ControlTyp_Draw, enable);
}

bool ClassControls::isFromTeacher(const ImMsgInfo& info, const char* order)
{
    if (MemberOrderCheck::isFromTeacher(info))
        return true;
    qWarning().noquote() << QStringLiteral("%1 not from the lesson's teacher, ignored. sender:%2 (%3)")
                                .arg(QLatin1String(order), ImText::cut(info.uid),
                                    MemberOrderCheck::verificationText(info));
    return false;
}

bool ClassControls::followFunctionControl(const ImMsgInfo& info, const FunctionControl& data)
{
    const QString own = ownUid();
    // An empty own id would match an order with an empty addressee, so it is ruled out first. The
    // addressee is tested before the sender, which keeps orders meant for others from being logged
    // as rejected.
    if (own.isEmpty() || data.uid != own)
        return false;
    if (!isFromTeacher(info, "FunctionControl"))
        return false;
    // type is a set of bits, so one order can change microphone and pen together. The two are
    // reported in opposite senses: enabled 0 becomes muted true, but pen enabled false.
    if (data.type & ControlTyp_Audio) {
        const bool mute = data.enabled == 0;
        if (WidgetVideoItem* tile = m_tiles ? m_tiles->getCurUserWidget() : nullptr)
            tile->setAudioChecked(mute);
        // Emitted even when there is no own tile, so listeners learn of the change without one.
        emit signal_ownAudioMuted(mute);
    }
    if (data.type & ControlTyp_Draw)
        emit signal_ownPenEnabled(data.enabled != 0);
    return true;
}

// ---- microphone buttons ----

void ClassControls::muteOthersAudioFlag(const QString& uid, bool bMute)
{
    qInfo().noquote() << QStringLiteral("videoWidgets:%1, uid:%2, bMute:%3")
                             .arg(address(m_tiles.data()), uid)
                             .arg(bMute ? 1 : 0);
    if (!m_tiles)
        return;
    for (int i = 0; i < m_tiles->count(); ++i) {
        WidgetVideoItem* tile = m_tiles->getWidgetByIdx(i);
        // Teacher tiles keep their state, as do empty places.
        if (!tile || tile->getUserInfo().userType != kStudent)
            continue;
        tile->setAudioEnabled(!bMute);
        // With bMute true, the student named by uid is left unchecked and the other students are
        // checked, while all of their buttons are disabled. With false, every student's button is
        // enabled and unchecked, whoever uid names.
        tile->setAudioChecked(tile->getUserInfo().uid == uid ? false : bMute);
    }
}

void ClassControls::unMuteAllAudioFlag(bool all)
{
    qInfo("unMuteAllAudioFlag");
    if (!m_tiles)
        return;
    UserList* members = this->members();
    for (int i = 0; i < m_tiles->count(); ++i) {
        WidgetVideoItem* tile = m_tiles->getWidgetByIdx(i);
        if (!tile)
            continue;
        const UserInfo shown = tile->getUserInfo();
        // The teacher's tile is reset only when all is true, as playingVideo asks for.
        if (shown.userType == kTeacher && !all)
            continue;
        tile->setAudioChecked(false);
        UserInfo member;
        // The stored flag is cleared along with the button, otherwise the member list would still
        // call the microphone disabled. Members without the flag are not written back.
        if (members && members->getUserInfoByUid(shown.uid, member)
            && (member.disabledFunctions & ControlTyp_Audio)) {
            member.disabledFunctions &= ~ControlTyp_Audio;
            members->setUserInfoByUid(member);
        }
    }
}

// ---- select someone ----

void ClassControls::pageMuteOthers(const QString& uid, bool mute)
{
    // A page that sets this callback replaces the method below entirely; it is not called in
    // addition.
    if (m_page.muteOthersAudioFlag)
        m_page.muteOthersAudioFlag(uid, mute);
    else
        muteOthersAudioFlag(uid, mute);
}

void ClassControls::pageCancelSelect()
{
    if (m_page.cancelSelectVideo)
        m_page.cancelSelectVideo();
    else
        cancelSelectVideo();
}

void ClassControls::switchBigVideo(WidgetVideoItem* tile)
{
    // The tile must have joined the channel, or there would be no picture to enlarge. A refusal
    // leaves the current selection untouched.
    if (!tile || !tile->getIsInChannel()) {
        qCritical("widget is NULL, or is not joined channel.");
        return;
    }
    const UserInfo member = tile->getUserInfo();
    if (member.userType == kTeacher) {
        qWarning().noquote()
            << QStringLiteral("cannot select teacher, only can select student. teacherId:%1").arg(member.uid);
        return;
    }
    qInfo() << "inSharingDesktop:" << m_inSharingDesktop;
    // The previous tile returns to its small view before the new one takes over. m_lastClicked
    // still names it until the end of this method.
    if (m_lastClicked)
        m_lastClicked->switchSmallVideo();
    m_inSelectSomeone = true;
    if (m_bigVideo) {
        m_bigVideo->setUserInfo(member);
        // The small tile stops showing its picture only once the enlarged view is set up. If that
        // fails the tile stays as it was, but the selection and the muting still go ahead.
        if (m_bigVideo->setupVideoView()) {
            tile->setAlertText(member.nickname + QStringLiteral(" ")
                + Translatelanguage::instance()->getText(QStringLiteral("selecteSomeOne")));
            tile->muteVideo(true);
            m_bigVideo->setState(1);
        } else {
            qCritical("switch video widget failured.");
        }
    }
    // Only the selected student's microphone stays open, with or without an enlarged view.
    pageMuteOthers(member.uid, true);
    m_lastClicked = tile;
}

void ClassControls::hideSelectVideo(WidgetVideoItem* tile)
{
    qInfo().noquote() << QStringLiteral(
        "<selectSomeOne> start hideSelectVideo, lastClickedVideoItem:%1, inSelecteSomeOne:%2")
                             .arg(address(m_lastClicked.data()))
                             .arg(m_inSelectSomeone ? 1 : 0);
    // Compared by member id, not by pointer, so a different tile showing the same student also
    // ends the selection. A call for anyone else, or with nothing selected, only writes the log.
    if (m_lastClicked && tile && tile->getUserInfo().uid == m_lastClicked->getUserInfo().uid) {
        const QString uid = m_lastClicked->getUserInfo().uid;
        ActionLog::instance()->ClickInfo(
            QStringLiteral("click_cancel_select_person"), QStringLiteral("{uid:%1}").arg(uid));
        if (m_bigVideo)
            m_bigVideo->setState(0);
        // Passing false opens the microphone buttons of all students again, not just this one's.
        pageMuteOthers(uid, false);
        m_lastClicked = nullptr;
        m_inSelectSomeone = false;
    }
    qInfo().noquote() << QStringLiteral(
        "<selectSomeOne> end hideSelectVideo, lastClickedVideoItem:%1, inSelecteSomeOne:%2")
                             .arg(address(m_lastClicked.data()))
                             .arg(m_inSelectSomeone ? 1 : 0);
}

void ClassControls::cancelSelectVideo()
{
    qInfo().noquote() << QStringLiteral("<selectSomeOne> start cancelSelectVideo, lastClickedVideoItem:%1")
                             .arg(address(m_lastClicked.data()));
    if (!m_lastClicked)
        return;
    qInfo().noquote() << QStringLiteral("<selectSomeOne> end cancelSelectVideo, lastClickedVideoItem:%1")
                             .arg(address(m_lastClicked.data()));
    // Kept in a local because switchSmallVideo may lead to the end of the selection. If it does,
    // m_lastClicked is null by then and hideSelectVideo changes nothing; otherwise the ids match
    // and it does the clearing.
    WidgetVideoItem* tile = m_lastClicked;
    tile->switchSmallVideo();
    hideSelectVideo(tile);
}

void ClassControls::forgetSelection()
{
    // Drops the bookkeeping alone: tiles, enlarged view and microphone buttons stay as they are,
    // unlike in cancelSelectVideo.
    m_lastClicked = nullptr;
    m_inSelectSomeone = false;
}

void ClassControls::enableAllSelectBtn(bool enable)
{
    const int count = m_tiles ? m_tiles->count() : 0;
    qInfo().noquote() << QStringLiteral(
        "<selectSomeOne> start enableAllSelectBtn, videoWidgets:%1, count:%2, enable:%3")
                             .arg(address(m_tiles.data()))
                             .arg(count)
                             .arg(enable ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        WidgetVideoItem* tile = m_tiles->getWidgetByIdx(i);
        // The cast gives null for an empty place and for tiles of another kind, which are logged
        // and passed over.
        auto* studentTile = qobject_cast<WidgetVideoItemS*>(tile);
        qInfo().noquote() << QStringLiteral(
            "<selectSomeOne> enableSelectBtn index:%1, pItem:%2, pStudentItem:%3")
                                 .arg(i)
                                 .arg(address(tile), address(studentTile));
        if (studentTile)
            studentTile->setEnableSelectBtn(enable);
    }
    qInfo().noquote()
        << QStringLiteral("<selectSomeOne> end enableAllSelectBtn, enable:%1").arg(enable ? 1 : 0);
}

void ClassControls::playingVideo(bool bPlaying)
{
    qInfo().noquote()
        << QStringLiteral("<selectSomeOne> start slot_playingVideo, bPlaying:%1").arg(bPlaying ? 1 : 0);
    m_videoPlaying = bPlaying;
    enableAllSelectBtn(!bPlaying);
    qInfo().noquote() << QStringLiteral("after enableAllSelectBtn, this:%1").arg(address(this));
    // The selection ends first: its end opens the students' microphone buttons, which the video
    // then closes.
    if (bPlaying)
        pageCancelSelect();
    // Runs at the start and at the end of a video, so microphones begin unchecked either way, the
    // teacher's included. The loop below then disables the buttons while the video plays and
    // enables them afterwards; it has to come last, as ending a selection enables the students'
    // buttons.
    unMuteAllAudioFlag(true);
    for (int i = 0; m_tiles && i < m_tiles->count(); ++i) {
        if (WidgetVideoItem* tile = m_tiles->getWidgetByIdx(i))
            tile->setAudioEnabled(!bPlaying);
    }
    qInfo("<selectSomeOne> end slot_playingVideo");
}
