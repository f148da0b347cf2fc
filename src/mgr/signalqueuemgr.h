#pragma once

#include "mgr/singletonmgrbase.h"

#include <QString>

class QKeyEvent;

// The window event hub: windows that do not own each other tell one another about classroom, login
// and mode events. It has no queue or state: each emitter logs one line and emits at once, so every
// listener (all on the GUI thread) has run when the emitter returns. Reached through
// Singleton<SignalQueueMgr>::instance(); the application never calls its init.
class SignalQueueMgr : public SingletonMgrBase
{
    Q_OBJECT
public:
    void signalVideoPlayerStart();
    void signalAudioListWidgetClosed();
    void signalClassWidgetClosed();
    void signalClassWidgetOpened();
    void signalClassroomClose(const QString& classId, bool isSwitch);
    void signalClassroomOpen(const QString& classId, bool isSwitch);
    void signalAudioPlay();
    void signalOnLoginOk();
    void signalStudentVideoPlay();
    void signalSwitchMode(int mode);
    // The event stays the caller's; listeners use it only during the call.
    void signalKeyEvent(QKeyEvent* event);
    void signalplayingVideo(bool bPlaying);
    void signalReEnterClassroom();
    void signalLogoutMqttToReEnterClassroom();
    void signalChangeLike(uint likeNum);
    void signalMainAppClosed();

signals:
    void signal_videoplayer_start();
    void signal_audio_list_widget_closed();
    void signal_class_widget_closed();
    void signal_class_widget_opened();
    void signal_classroom_close(QString classId, bool isSwitch);
    void signal_classroom_open(QString classId, bool isSwitch);
    void signal_audio_play();
    void signal_on_login_ok();
    void signal_student_video_play();
    void signal_switchClassMode(int mode);
    void signal_keyEvent(QKeyEvent* event);
    void signal_playingVideo(bool bPlaying);
    void signal_classroom_reEnter();
    void signal_logoutMqttToReEnterClassroom();
    void signal_change_like(uint likeNum);
    void signal_mainAppClosed();
};
