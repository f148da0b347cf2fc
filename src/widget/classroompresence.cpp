/*
 * Turns news of members joining, leaving or muting their camera into marks in the member list,
 * calls on the page shown and messages to others. Live events enter through onLiveEvent, member
 * messages through onEnterClassMsg and onExitClassMsg, and both roads meet in onZoLiveUserJoined
 * and onZoLiveUserLeave. The window is read through the Room callbacks at the moment of use, so no
 * lesson data is cached here. The one waiting state is m_enterWaiting, set while the signalling
 * channel is not joined and cleared by onSignallingChannelJoined.
 */
#include "widget/classroompresence.h"

#include "biz/im/imtext.h"
#include "live/kxany.h"
#include "mgr/globalcurrentuser.h"
#include "mgr/message/classcontrolmsg.h"
#include "mgr/message/presencemsgsender.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "role/buildrole.h"
#include "utility/pathutil.h"
#include "utility/systemvolumeutil.h"
#include "utility/userlist.h"
#include "widget/joinsoundplayer.h"
#include "widget/widgetclassmode.h"

#include <QVariantMap>
#include <QtDebug>

namespace {
const char* const kUserJoin = "ZOLIVE_USER_JOIN";
const char* const kUserLeave = "ZOLIVE_USER_LEAVE";
const char* const kUserCameraMute = "ZOLIVE_USER_CAMERA_MUTE";
} // namespace

ClassroomPresence::ClassroomPresence(Room room, JoinSoundPlayer* sound, QObject* parent)
    : QObject(parent)
    , m_room(std::move(room))
    , m_sound(sound)
{
}

QString ClassroomPresence::getSoundEffectFile()
{
    QString filePath = PathUtil::getAppDir() + QStringLiteral("/audioTest/io.mp3");
    filePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    qInfo().noquote() << "filePath:" << filePath;
    return filePath;
}

int ClassroomPresence::joinSoundVolume(int systemVolume)
{
    // The factor lifts quiet systems: a system volume of 20 plays at 80, while 30 would give 120
    // and is clamped.
    return JoinSoundPlayer::clampVolume(systemVolume * 4);
}

void ClassroomPresence::playSound()
{
    if (!m_sound)
        return;
    // Read at each sound, so a volume changed during the lesson counts from the next join or
    // leave.
    const int system = m_room.systemVolume ? m_room.systemVolume() : SystemVolumeUtil::getSystemVolume();
    m_sound->play(getSoundEffectFile(), joinSoundVolume(system));
}

void ClassroomPresence::onLiveEvent(const QString& name, const KxAny& payload)
{
    // A payload of another type is refused by the dispatcher's cast and changes nothing.
    try {
        // The camera payload is passed on uncast because onZoLiveCameraMute casts it itself; a bad
        // cast there is still caught below, since the call is inside the try.
        if (name == QLatin1String(kUserJoin))
            onZoLiveUserJoined(kxAnyCast<QString>(payload));
        else if (name == QLatin1String(kUserLeave))
            onZoLiveUserLeave(kxAnyCast<QString>(payload));
        else if (name == QLatin1String(kUserCameraMute))
            onZoLiveCameraMute(payload);
    } catch (const KxBadCast& error) {
        qCritical().noquote() << name << "payload:" << error.what();
    }
}

void ClassroomPresence::onZoLiveUserJoined(const QString& uid)
{
    WidgetClassMode* mode = m_room.currentMode ? m_room.currentMode() : nullptr;
    if (!mode) {
        qCritical("curClassMode is NULL");
        return;
    }
    qInfo().noquote() << QStringLiteral("%1 joined.").arg(ImText::cut(uid));
    UserList* members = this->members();
    if (!members) {
        qCritical("no member list: %s is not marked present", qUtf8Printable(ImText::cut(uid)));
        return;
    }
    if (members->getIsInChannel(uid))
        return; // already present: no sound, no announcement (this ends the exchange)
    playSound();
    // The mark is set before the announcement goes out, so the newcomer's answering EnterClass
    // finds the member present and stops at the check above.
    members->setIsInChannel(uid, true);
    announceEntry();
    mode->slot_onChannelUserJoined(uid);
    // Roles other than the student send their mode to this uid alone, so the members already in
    // the lesson are not switched again.
    if (isStudentApp() != 1) {
        // A newcomer shows the mode the teacher shows.
        ClassModelControl control;
        control.type = mode->getModeType();
        control.classid = m_room.classId ? m_room.classId() : QString();
        Singleton<SendAndReceiveMsg>::instance()->sendMsg(
            control, IMMsgType::ClassMode, Singleton<GlobalCurrentUser>::instance()->getUserId(), uid);
    }
}

void ClassroomPresence::onZoLiveUserLeave(const QString& uid)
{
    WidgetClassMode* mode = m_room.currentMode ? m_room.currentMode() : nullptr;
    if (!mode) {
        qCritical("curClassMode is NULL");
        return;
    }
    qInfo().noquote() << QStringLiteral("%1 leaved.").arg(ImText::cut(uid));
    playSound();
    if (UserList* members = this->members())
        members->setIsInChannel(uid, false);
    mode->slot_onChannelUserLeaved(uid);
}

void ClassroomPresence::onZoLiveCameraMute(const KxAny& payload)
{
    const QVariantMap map = kxAnyCast<QVariantMap>(payload);
    const bool mute = map.value(QStringLiteral("mute")).toBool();
    const QString uid = map.value(QStringLiteral("uid")).toString();
    qInfo().noquote() << "userList mute uid " << ImText::cut(uid) << mute;
    if (UserList* members = this->members())
        members->setIsMuteVideo(uid, mute);
}

// Finds the member list's own uid for a message's sender, or an empty string when the message is
// to be ignored. The sender may be known by either id, so the result and not info.uid must be used
// for the marks.
QString ClassroomPresence::memberUidOf(const ImMsgInfo& info, const ProtocolEnterOrLeaveClass& data) const
{
    const QString lesson = m_room.lessonClassId ? m_room.lessonClassId() : QString();
    // Without a lesson on the class page nothing matches; the check for empty keeps a message with
    // an empty classid from passing as equal.
    if (lesson.isEmpty() || data.classid != lesson)
        return QString();
    const UserList* members = this->members();
    if (!members)
        return QString();
    UserInfo member = members->findUserByUid(info.uid);
    if (member.uid.isEmpty())
        member = members->findUserByTxid(info.uid);
    return member.uid;
}

void ClassroomPresence::onEnterClassMsg(const ImMsgInfo& info, const ProtocolEnterOrLeaveClass& data)
{
    const QString uid = memberUidOf(info, data);
    if (!uid.isEmpty())
        onZoLiveUserJoined(uid);
}

void ClassroomPresence::onExitClassMsg(const ImMsgInfo& info, const ProtocolEnterOrLeaveClass& data)
{
    const QString uid = memberUidOf(info, data);
    if (!uid.isEmpty())
        onZoLiveUserLeave(uid);
}

// Several joins while the channel is not ready leave one flag and so one message: three newcomers
// before the join still get a single EnterClass afterwards.
void ClassroomPresence::announceEntry()
{
    if (!m_room.signallingReady || m_room.signallingReady()) {
        sendEnterOrLeaveMsg(true);
        return;
    }
    if (!m_enterWaiting)
        qInfo("entermsg:the signalling channel is not joined yet; the EnterClass waits for the join");
    // One EnterClass about this client answers every member who joined meanwhile.
    m_enterWaiting = true;
}

void ClassroomPresence::onSignallingChannelJoined()
{
    if (!m_enterWaiting)
        return;
    // Cleared before the send, so a further call of this method does not send the message twice.
    m_enterWaiting = false;
    qInfo("entermsg:the signalling channel is joined; the waiting EnterClass goes out");
    sendEnterOrLeaveMsg(true);
}

QString ClassroomPresence::sendEnterOrLeaveMsg(bool bEnterMsg)
{
    // An unset classId callback sends an empty class id, and an unset capability callback counts
    // as 1.
    return PresenceMsgSender::sendEnterOrLeaveMsg(bEnterMsg, m_room.classId ? m_room.classId() : QString(),
        m_room.videoLocalPlayCapability ? m_room.videoLocalPlayCapability() : 1);
}
