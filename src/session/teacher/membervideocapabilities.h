#pragma once

#include "mgr/message/classcontrolmsg.h"
#include "mgr/message/messageentity.h"
#include "session/teacher/teachingvideoroster.h"

#include <QString>
#include <functional>

class UserList;

// What the teacher's side knows of each student's client for the teaching-video player: whether it
// can play a teaching video from its own copy (told by its enter message, or by any message it sends
// with the capability mark) and whether it is ready to play the video now. Kept in the member list;
// the teacher's class page holds one for its lesson and hands it to the players as their roster.
// GUI thread only.
class MemberVideoCapabilities : public TeachingVideoRoster
{
    Q_OBJECT
public:
    // lessonClassId: the class id of the lesson the page holds (asked at each enter message).
    explicit MemberVideoCapabilities(std::function<QString()> lessonClassId, QObject* parent = nullptr);

    // Listens to the message layer's enter, exit and capability signals.
    void listen();

    bool canAllStudentsPlayLocalVideo() const override;
    bool isAllStudentsVideoReady() const override;
    bool getVideoReadyForPlaying(const QString& uid) const override;
    void setVideoReadyForPlaying(const QString& uid, bool ready) override;
    void resetAllStudentsVideoReadyStatus() override;

public slots:
    void slot_receiveEnterClass(const ImMsgInfo& info, const ProtocolEnterOrLeaveClass& data);
    void slot_receiveExitClass(const ImMsgInfo& info, const ProtocolEnterOrLeaveClass& data);
    void slot_receiveVideoLocalCapability(const ImMsgInfo& info);

private:
    std::function<QString()> m_lessonClassId;
    UserList* m_members; // the process's one member list
};
