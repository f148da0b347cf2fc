#pragma once

#include "mgr/message/classcontrolmsg.h"
#include "mgr/message/messageentity.h"

#include <QObject>
#include <QString>
#include <functional>

// What the teacher's side knows of each student's client for the teaching-video player: whether it
// can play a teaching video from its own copy (told by its enter message, or by any message it sends
// with the capability mark) and whether it is ready to play the video now. Kept in the member list.
// GUI thread only.
class MemberVideoCapabilities : public QObject
{
    Q_OBJECT
public:
    // lessonClassId: the class id of the lesson the page holds (asked at each enter message).
    explicit MemberVideoCapabilities(std::function<QString()> lessonClassId, QObject* parent = nullptr);

    // Listens to the message layer's enter, exit and capability signals.
    void listen();

public slots:
    void slot_receiveEnterClass(const ImMsgInfo& info, const ProtocolEnterOrLeaveClass& data);
    void slot_receiveExitClass(const ImMsgInfo& info, const ProtocolEnterOrLeaveClass& data);
    void slot_receiveVideoLocalCapability(const ImMsgInfo& info);

private:
    std::function<QString()> m_lessonClassId;
};
