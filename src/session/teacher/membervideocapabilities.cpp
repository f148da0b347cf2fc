/*
 * Feeds what students' clients announce about local video playback into the shared member list,
 * and answers the player's questions from that same list. Signals of the message layer bring the
 * announcements in once listen has been called. No capability or ready mark is kept in this
 * object, so other users of the member list see the same values.
 */
#include "session/teacher/membervideocapabilities.h"

#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "utility/logtext.h"
#include "utility/userlist.h"

#include <QtDebug>

MemberVideoCapabilities::MemberVideoCapabilities(std::function<QString()> lessonClassId, QObject* parent)
    : TeachingVideoRoster(parent)
    , m_lessonClassId(std::move(lessonClassId))
    , m_members(UserList::instance())
{
}

// To be called once per object: a second call would connect every signal again and run each slot
// twice per message.
void MemberVideoCapabilities::listen()
{
    SendAndReceiveMsg* layer = Singleton<SendAndReceiveMsg>::instance();
    connect(layer, &SendAndReceiveMsg::signal_receiveEnterClass, this,
        &MemberVideoCapabilities::slot_receiveEnterClass);
    connect(layer, &SendAndReceiveMsg::signal_receiveExitClass, this,
        &MemberVideoCapabilities::slot_receiveExitClass);
    connect(layer, &SendAndReceiveMsg::signal_receiveVideoLocalCapability, this,
        &MemberVideoCapabilities::slot_receiveVideoLocalCapability);
}

void MemberVideoCapabilities::slot_receiveEnterClass(
    const ImMsgInfo& info, const ProtocolEnterOrLeaveClass& data)
{
    qInfo("entermsg:slot_receiveEnterClass protocol:%s",
        qUtf8Printable(LogText::cut(compactJsonText(toJsonValue(data)))));
    // The class id is fetched per message, so a change of lesson is noticed. The callback must not
    // be empty, since calling an empty std::function throws.
    if (data.classid != m_lessonClassId()) {
        qCritical("entermsg:not same class");
        return;
    }
    // The announced value replaces the stored one, so a student who returns with a client that
    // reports 0 loses an earlier 1.
    m_members->setVideoLocalPlayCapability(info.uid, data.video_local_play_capability);
}

// An exit is just logged: the member's capability and ready marks are not touched here.
void MemberVideoCapabilities::slot_receiveExitClass(
    const ImMsgInfo& info, const ProtocolEnterOrLeaveClass& data)
{
    Q_UNUSED(info)
    qInfo("slot_receiveExitClass protocol:%s",
        qUtf8Printable(LogText::cut(compactJsonText(toJsonValue(data)))));
    if (data.classid != m_lessonClassId())
        qCritical("not same class");
}

void MemberVideoCapabilities::slot_receiveVideoLocalCapability(const ImMsgInfo& info)
{
    qInfo("entermsg:slot_receiveVideoLocalCapability uid:%s", qUtf8Printable(LogText::cut(info.uid)));
    // The signal carries the sender's details and no class id, so there is no lesson check; its
    // arrival alone counts as capability 1.
    m_members->setVideoLocalPlayCapability(info.uid, 1);
}

bool MemberVideoCapabilities::canAllStudentsPlayLocalVideo() const
{
    return m_members->isAllStudentsVideoLocalPlayCapable();
}

bool MemberVideoCapabilities::isAllStudentsVideoReady() const
{
    return m_members->isAllStudentsVideoReady();
}

bool MemberVideoCapabilities::getVideoReadyForPlaying(const QString& uid) const
{
    return m_members->getVideoReadyForPlaying(uid);
}

void MemberVideoCapabilities::setVideoReadyForPlaying(const QString& uid, bool ready)
{
    m_members->setVideoReadyForPlaying(uid, ready);
}

void MemberVideoCapabilities::resetAllStudentsVideoReadyStatus()
{
    m_members->resetAllStudentsVideoReadyStatus(); // logs its name first
}
