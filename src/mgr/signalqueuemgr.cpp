/*
 * Lets distant parts of the program announce events through one shared object: each method writes
 * a log line and then emits its matching signal. The log line comes first, so it precedes whatever
 * directly connected slots print. Nothing is stored or queued here; each connection decides
 * whether its slot runs at once or later, as MiniDumpMgr does with its queued connection to
 * signal_classroom_open.
 */
#include "mgr/signalqueuemgr.h"

#include <QtDebug>

void SignalQueueMgr::signalVideoPlayerStart()
{
    qInfo("signalVideoPlayerStart");
    emit signal_videoplayer_start();
}

void SignalQueueMgr::signalAudioListWidgetClosed()
{
    qInfo("signalAudioListWidgetClosed");
    emit signal_audio_list_widget_closed();
}

void SignalQueueMgr::signalClassWidgetClosed()
{
    qInfo("signalClassWidgetClosed");
    emit signal_class_widget_closed();
}

void SignalQueueMgr::signalClassWidgetOpened()
{
    qInfo("signalClassWidgetOpened");
    emit signal_class_widget_opened();
}

void SignalQueueMgr::signalClassroomClose(const QString& classId, bool isSwitch)
{
    qInfo("signalClassroomClose");
    emit signal_classroom_close(classId, isSwitch);
}

// MiniDumpMgr rebuilds its crash context on this signal, whatever the class id or isSwitch.
void SignalQueueMgr::signalClassroomOpen(const QString& classId, bool isSwitch)
{
    qInfo("signalClassroomOpen");
    emit signal_classroom_open(classId, isSwitch);
}

void SignalQueueMgr::signalAudioPlay()
{
    qInfo("signalAudioPlay");
    emit signal_audio_play();
}

void SignalQueueMgr::signalOnLoginOk()
{
    qInfo("signalOnLoginOk");
    emit signal_on_login_ok();
}

void SignalQueueMgr::signalStudentVideoPlay()
{
    qInfo("signalStudentVideoPlay");
    emit signal_student_video_play();
}

void SignalQueueMgr::signalSwitchMode(int mode)
{
    qInfo("signalSwitchMode, mode:%d", mode);
    emit signal_switchClassMode(mode);
}

// The bare pointer is passed on without a copy, so a receiver has to use it during the emit; a
// queued slot could run after the event is gone.
void SignalQueueMgr::signalKeyEvent(QKeyEvent* event)
{
    qInfo("signalKeyEvent");
    emit signal_keyEvent(event);
}

void SignalQueueMgr::signalplayingVideo(bool bPlaying)
{
    qInfo("signalplayingVideo, bPlaying:%d", bPlaying ? 1 : 0);
    emit signal_playingVideo(bPlaying);
}

void SignalQueueMgr::signalReEnterClassroom()
{
    qInfo("signalReEnterClassroom");
    emit signal_classroom_reEnter();
}

void SignalQueueMgr::signalLogoutMqttToReEnterClassroom()
{
    qInfo("signalLogoutMqttToReEnterClassroom");
    emit signal_logoutMqttToReEnterClassroom();
}

void SignalQueueMgr::signalChangeLike(uint likeNum)
{
    qInfo("signalChangeLike");
    emit signal_change_like(likeNum);
}

void SignalQueueMgr::signalMainAppClosed()
{
    qInfo("signalMainAppClosed");
    emit signal_mainAppClosed();
}
