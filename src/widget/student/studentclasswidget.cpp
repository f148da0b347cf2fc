/*
 * Adapts the shared class page to a student. The constructor connects the message layer's orders
 * to slots, init connects the board, and onStartClass passes the lesson to the video control and
 * starts the downloads. Most order slots first check that the sender is the teacher and then
 * change tiles, the own microphone or the big video, or pass the order on as a signal or event.
 * The teacher's departure is passed on through signals that the video control and the board listen
 * to.
 */
#include "widget/student/studentclasswidget.h"

#include "biz/httpapi/baseapis.h"
#include "live/zoliveutils.h"
#include "mgr/actionlog.h"
#include "mgr/downloadresourcemgr.h"
#include "mgr/globalcurrentuser.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "utility/pathutil.h"
#include "utility/translatelanguage.h"
#include "utility/userlist.h"
#include "widget/classcontrols.h"
#include "widget/student/studentvideocontrolutil.h"
#include "widget/student/widgetinteractionstudent.h"
#include "widget/student/widgetwhiteboardstudent.h"
#include "widget/widgetvideoitemlist.h"
#include "widget/widgetvideoitems.h"
#include "widget/widgetwhiteboard.h"

#include <QDesktopServices>
#include <QUrl>
#include <QtDebug>

namespace {
constexpr int kTeacherType = 2;

// Limits text taken from a message to 64 characters before it is logged.
QString cut(const QString& text)
{
    return text.left(64);
}
} // namespace

StudentClassWidget::StudentClassWidget(
    QWidget* parent, std::unique_ptr<ClassTransport> transport, const ReloginBackoff::TimerFactory& timers)
    : ClassWidget(parent, std::move(transport), timers)
    , m_videoControl(new StudentVideoControlUtil)
{
    // Ownership passes to Qt's parent tree here, which is why the destructor has nothing to
    // delete.
    m_videoControl->setParent(this);
    // The players open over this page and close when the teacher goes.
    m_videoControl->setClassPage(this);
    connect(this, &StudentClassWidget::signal_teacher_offline, m_videoControl,
        &StudentVideoControlUtil::slot_teacherOffline);
    SendAndReceiveMsg* layer = Singleton<SendAndReceiveMsg>::instance();
    connect(layer, &SendAndReceiveMsg::signal_receiveSharingDesktopMsg, this,
        &StudentClassWidget::slot_receiveSharingDesktopMsg);
    connect(layer, &SendAndReceiveMsg::signal_receiveFunctionControl, this,
        &StudentClassWidget::slot_receiveFunctionControl);
    connect(layer, &SendAndReceiveMsg::signal_receiveHighlightPerson, this,
        &StudentClassWidget::slot_receiveHighlightPerson);
    connect(layer, &SendAndReceiveMsg::signal_receiveSwitchClass, this,
        &StudentClassWidget::slot_receiveSwitchClass);
}

StudentClassWidget::~StudentClassWidget() = default;

void StudentClassWidget::init()
{
    // The base set-up runs first, since the mode chooser and the board are used right after it.
    // Without a board the two signals below stay unconnected and emitting them does nothing there.
    ClassWidget::init();
    modeChooser()->hide();
    if (WidgetWhiteBoard* board = getWhiteBoard()) {
        connect(this, &StudentClassWidget::signal_countdown_stop, board,
            &WidgetWhiteBoard::slot_TeacherLeaveCountDownStop);
        connect(this, &StudentClassWidget::signal_hide_progress, board, &WidgetWhiteBoard::hideTimeProgress);
    }
}

WidgetWhiteBoard* StudentClassWidget::createWhiteBoard()
{
    return new WidgetWhiteBoardStudent(this);
}

WidgetInteraction* StudentClassWidget::createInteraction()
{
    return new WidgetInteractionStudent(this);
}

// The base call comes first because the tiles are looked up afterwards. The teacher's tile shows
// the waiting text until slot_show_class_room clears it.
void StudentClassWidget::CreateVideo(const UserList& members)
{
    ClassWidget::CreateVideo(members);
    if (WidgetVideoItem* teacher = videoList()->getTeacherWidget())
        teacher->setAlertText(Translatelanguage::instance()->getText(QStringLiteral("pleasebepatient")));
    // qobject_cast gives null both for a missing tile and for one of another type, so either case
    // simply adds no button.
    if (auto* own = qobject_cast<WidgetVideoItemS*>(videoList()->getCurUserWidget()))
        own->addVideoButton();
}

void StudentClassWidget::onStartClass()
{
    qInfo("onStartClass");
    // The video control gets the class and the lesson before the downloads start, and both are set
    // anew at every start.
    m_videoControl->setClassInfo(classInfo());
    m_videoControl->setLesson(lesson());
    downloadResource();
    if (classInfo().class_type == QLatin1String("0"))
        emit signal_hide_progress();
}

void StudentClassWidget::downloadResource()
{
    qInfo("downloadResource");
    const QString dir = PathUtil::getDownloadResourceDir();
    DownloadResourceMgr::instance()->download(
        QStringLiteral("student_class_resource"), resourceFiles(classInfo().material.videos, dir));
}

QVector<DownloadFileInfo> StudentClassWidget::resourceFiles(
    const QList<VideoMaterial>& videos, const QString& dir)
{
    QVector<DownloadFileInfo> files;
    for (const VideoMaterial& video : videos) {
        // Two videos, one with its own sound and one with a blank voice address, give three files.
        // Trimming serves only the test: the address is stored as it came.
        for (const QString& url : {video.getVideoUrl(), video.voice}) {
            if (!url.trimmed().isEmpty())
                files.append(DownloadFileInfo {url, dir});
        }
    }
    return files;
}

QString StudentClassWidget::helpCenterUrl()
{
    return BaseApis::origins().lanTest + QStringLiteral("/hook/Web/PlatformInfo/index");
}

void StudentClassWidget::goToHelpCenter()
{
    const QString url = helpCenterUrl();
    const bool opened = QDesktopServices::openUrl(QUrl(url));
    qInfo() << "open help button is code:" << opened << "url:" << url;
    ActionLog::instance()->ClickInfo(
        QStringLiteral("click_help"), QStringLiteral("{code:%1,url:%2}").arg(opened ? 1 : 0).arg(url));
}

void StudentClassWidget::muteOthersAudioFlag(const QString& uid, bool bMute)
{
    // A student never changes the other members' microphone buttons.
    Q_UNUSED(uid)
    Q_UNUSED(bMute)
}

bool StudentClassWidget::isFromTeacher(const ImMsgInfo& info, const char* order)
{
    return ClassControls::isFromTeacher(info, order);
}

// The member's type is looked up after the base handler has run, so the teacher branch depends on
// the member still being in userList at that point.
void StudentClassWidget::slot_onChannelUserLeaved(QString uid)
{
    ClassWidget::slot_onChannelUserLeaved(uid);
    const bool teacher = userList->getUserTypeByUid(uid) == kTeacherType;
    if (teacher && getWhiteBoard())
        getWhiteBoard()->setEnablePen(true);
    // Outside the teacher test: whoever leaves, the own microphone is unmuted, which also ends a
    // mute set by highlighting another student.
    setOwnAudioMuted(false);
    if (teacher) {
        qInfo("teacher offline, uid:%s", qUtf8Printable(uid));
        emit signal_teacher_offline();
        // Reaches the board through the connection made in init and stops a countdown that the
        // teacher can no longer end.
        emit signal_countdown_stop();
    }
}

// Emits only the offline signal. The pen, the microphone and the countdown are handled in
// slot_onChannelUserLeaved.
void StudentClassWidget::slot_UserOffline(QString uid)
{
    if (userList->getUserTypeByUid(uid) != kTeacherType)
        return;
    qInfo("teacher offline, uid:%s", qUtf8Printable(uid));
    emit signal_teacher_offline();
}

void StudentClassWidget::slot_receiveFunctionControl(const ImMsgInfo& info, const FunctionControl& data)
{
    // The own microphone and pen follow through the controls' signals (setOwnAudioMuted, the board).
    controls()->followFunctionControl(info, data);
}

void StudentClassWidget::slot_receiveHighlightPerson(const ImMsgInfo& info, const HighlightPerson& data)
{
    if (!isFromTeacher(info, "HighlightPerson"))
        return;
    WidgetVideoItem* tile = videoList()->getWidgetByUid(data.uid);
    if (!tile)
        return;
    // Null for a tile that is not a WidgetVideoItemS; it can still be enlarged, only the big-video
    // flag is skipped.
    auto* studentTile = qobject_cast<WidgetVideoItemS*>(tile);
    if (data.highlight != 0) {
        slot_switchBigVideo(tile);
        if (studentTile)
            studentTile->setIsBigVideo(true);
        tile->update();
        // Everyone but the highlighted member is muted: when uid 7 is highlighted, student 7 stays
        // audible and student 8 goes silent.
        setOwnAudioMuted(data.uid != Singleton<GlobalCurrentUser>::instance()->getUserId());
    } else {
        hideSelectVideo(tile);
        tile->switchSmallVideo();
        tile->update();
        // While a teaching video is playing the mute stays, so ending a highlight does not open
        // the microphone over the video.
        if (!isVideoPlaying())
            setOwnAudioMuted(false);
    }
}

void StudentClassWidget::slot_receiveSharingDesktopMsg(const ImMsgInfo& info, const SharingDesktop& data)
{
    if (!isFromTeacher(info, "ShareingDesktop"))
        return;
    // Every status other than 1 counts as the end of sharing; a start needs no action here.
    if (data.status != 1)
        emit signal_close_big_video();
}

void StudentClassWidget::slot_receiveSwitchClass(const ImMsgInfo& info, const SwitchClass& swData)
{
    if (!isFromTeacher(info, "SwitchClass"))
        return;
    qInfo().noquote() << "slot_receive switch class " << cut(swData.classid);
    // This page does not change the lesson itself. It hands the class id to whatever subscribes to
    // the event.
    ZoLiveUtils::instance()->dispatchEvent(QLatin1String(ZoLiveEvent::SwitchClass), KxAny(swData.classid));
}

void StudentClassWidget::slot_show_class_room()
{
    qInfo("show class room");
    window()->show();
    // Either tile may be missing, hence the null check. Unmuting the video and clearing the text
    // undo the waiting state set in CreateVideo.
    for (WidgetVideoItem* tile : {videoList()->getTeacherWidget(), videoList()->getCurUserWidget()}) {
        if (!tile)
            continue;
        tile->showVideo();
        tile->setRenderFlag(true);
        tile->muteVideo(false);
        tile->setAlertText(QString());
    }
}
