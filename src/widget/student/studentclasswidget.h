#pragma once

#include "mgr/message/classcontrolmsg.h"
#include "mgr/message/messageentity.h"
#include "utility/download/downloadfileinfo.h"
#include "widget/classwidget.h"

// The class mode page of a student: the class page with the student's board and tool strip, the
// reactions to the teacher's orders (permissions, highlighting a student, desktop sharing, moving
// the class to the next lesson), the reaction to the teacher leaving, and the lesson's course
// videos downloaded in advance. Orders are obeyed only when they come from the lesson's teacher
// (the member list's teacher); any other sender is logged and ignored.
class StudentVideoControlUtil;

class StudentClassWidget : public ClassWidget
{
    Q_OBJECT
public:
    explicit StudentClassWidget(QWidget* parent = nullptr,
        std::unique_ptr<ClassTransport> transport = nullptr, const ReloginBackoff::TimerFactory& timers = {});
    ~StudentClassWidget() override;

    void init() override;

    // The help centre page: the operator's web origin + "/hook/Web/PlatformInfo/index".
    static QString helpCenterUrl();
    // Follows the teacher's teaching videos (VideoControl).
    StudentVideoControlUtil* videoControl() const { return m_videoControl; }

signals:
    void signal_teacher_offline();
    void signal_countdown_stop();
    void signal_hide_progress();
    // Desktop sharing ended (nothing listens in this program).
    void signal_close_big_video();

public slots:
    void slot_onChannelUserLeaved(QString uid) override;
    void slot_receiveSharingDesktopMsg(const ImMsgInfo& info, const SharingDesktop& data);
    void slot_receiveSwitchClass(const ImMsgInfo& info, const SwitchClass& swData);
    void slot_receiveFunctionControl(const ImMsgInfo& info, const FunctionControl& data);
    void slot_receiveHighlightPerson(const ImMsgInfo& info, const HighlightPerson& data);
    void slot_UserOffline(QString uid);
    void slot_show_class_room();

public:
    // The files a lesson's course videos need in dir: each video and its own sound; an empty
    // address (a video without a separate sound) is no file.
    static QVector<DownloadFileInfo> resourceFiles(const QList<VideoMaterial>& videos, const QString& dir);

protected:
    WidgetWhiteBoard* createWhiteBoard() override;
    WidgetInteraction* createInteraction() override;
    void CreateVideo(const UserList& members) override;
    void onStartClass() override;
    void muteOthersAudioFlag(const QString& uid, bool bMute) override;
    void goToHelpCenter() override;
    // The course videos and their sound of the lesson, into the download folder.
    void downloadResource();
    // The order's sender is the lesson's teacher; otherwise logs the refusal.
    static bool isFromTeacher(const ImMsgInfo& info, const char* order);

private:
    StudentVideoControlUtil* m_videoControl;
};
