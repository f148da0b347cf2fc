#pragma once

#include <QObject>
#include <QString>
#include <functional>

class JoinSoundPlayer;
class KxAny;
class UserList;
class WidgetClassMode;
struct ImMsgInfo;
struct ProtocolEnterOrLeaveClass;

// Who is present in the lesson, for the classroom window: the live engine's join, leave and
// camera-mute events and the other members' EnterClass (103) and ExitClass (104) messages mark the
// members in the member list, play the join sound, tell the page shown, and announce this client
// to each newcomer with one EnterClass message of its own. The exchange ends by itself: a member
// already marked present is not announced to again. In the teacher role a newcomer is also told
// the mode shown (ClassMode, 410, to that member alone).
class ClassroomPresence : public QObject
{
    Q_OBJECT
public:
    // What the presence reads of its classroom window, each time it needs it.
    struct Room
    {
        std::function<WidgetClassMode*()> currentMode; // the page shown, or null
        std::function<QString()> classId; // the window's lesson (messages sent)
        std::function<QString()> lessonClassId; // the class page's lesson (messages accepted)
        std::function<UserList*()> members; // the running lesson's member list, null between lessons
        std::function<int()> videoLocalPlayCapability;
        std::function<int()> systemVolume; // percent; the system's master volume when unset
        // Whether the signalling channel is joined, so that a channel message reaches it; unset:
        // always.
        std::function<bool()> signallingReady;
    };

    ClassroomPresence(Room room, JoinSoundPlayer* sound, QObject* parent = nullptr);

    // The live engine's "ZOLIVE_USER_JOIN", "ZOLIVE_USER_LEAVE" (payload: the member's uid) and
    // "ZOLIVE_USER_CAMERA_MUTE" (payload: {"uid", "mute"}); other names are ignored.
    void onLiveEvent(const QString& name, const KxAny& payload);
    void onZoLiveUserJoined(const QString& uid);
    void onZoLiveUserLeave(const QString& uid);
    void onZoLiveCameraMute(const KxAny& payload);
    // Another member's EnterClass / ExitClass of this lesson; the sender is looked up by uid, then
    // by live-engine id; unknown senders and other lessons are ignored.
    void onEnterClassMsg(const ImMsgInfo& info, const ProtocolEnterOrLeaveClass& data);
    void onExitClassMsg(const ImMsgInfo& info, const ProtocolEnterOrLeaveClass& data);
    // This client's EnterClass (true) or ExitClass (false); returns the message's uuid.
    QString sendEnterOrLeaveMsg(bool bEnterMsg);
    // The signalling channel is joined: an EnterClass that waited for it goes out now.
    void onSignallingChannelJoined();
    bool isEnterMsgWaiting() const { return m_enterWaiting; }

    // The join sound: "audioTest/io.mp3" in the program's folder.
    static QString getSoundEffectFile();
    // Four times the system volume, at most 100.
    static int joinSoundVolume(int systemVolume);

private:
    UserList* members() const { return m_room.members ? m_room.members() : nullptr; }
    QString memberUidOf(const ImMsgInfo& info, const ProtocolEnterOrLeaveClass& data) const;
    void playSound();
    // This client's EnterClass, at once when the signalling channel is joined, else once it is.
    void announceEntry();

    Room m_room;
    JoinSoundPlayer* m_sound;
    bool m_enterWaiting = false;
};
