#pragma once

#include "biz/httpapi/entity/classinfoentity.h"
#include "mgr/message/classcontrolmsg.h"
#include "mgr/message/messageentity.h"
#include "session/lessoncontext.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class StudentVideoPlayerWidget;

// The student's side of the teacher's teaching video: receives the lesson's VideoControl (501)
// orders from the lesson's teacher, opens the player window for the video the teacher names (one
// of the lesson's own videos; a video the lesson lacks opens nothing) and hands play, pause, resume
// and finish to it. A member of the student's class page, which gives it the lesson at the start
// and itself as the page the players open over.
class StudentVideoControlUtil : public QObject
{
    Q_OBJECT
public:
    StudentVideoControlUtil();
    ~StudentVideoControlUtil() override;

    // The lesson's material (videos) from its class information.
    void setClassInfo(const ClassInfoEntity& classInfo);
    // The lesson whose orders are obeyed (the page's context).
    void setLesson(LessonPtr lesson) { m_lesson = std::move(lesson); }
    // The class page the players are placed over and prompt on; none: the primary screen.
    void setClassPage(QWidget* page) { m_classPage = page; }
    // The lesson's video the order names: same material id, video id in any letter case.
    bool findMatchedVideoMaterial(const ProtocolVideoControl& protocol, VideoMaterial& material) const;
    StudentVideoPlayerWidget* player() const;

public slots:
    void slot_receiveVideoControl(ImMsgInfo info, ProtocolVideoControl protocol);
    void slot_player_closed();
    // The lesson's teacher went: an open player closes.
    void slot_teacherOffline();

private:
    void onVideoInit(const ProtocolVideoControl& protocol);
    void onVideoPlay();
    void onVideoPause();
    void onVideoResume();
    void onVideoFinished(const ProtocolVideoControl& protocol);
    // The open player; null (logged) when none is open.
    StudentVideoPlayerWidget* openPlayer() const;

    ClassInfoEntity m_classInfo;
    LessonPtr m_lesson;
    QPointer<StudentVideoPlayerWidget> m_player;
    QPointer<QWidget> m_classPage;
};
