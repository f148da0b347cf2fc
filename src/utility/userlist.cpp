/*
 * Keeps the lesson's members in one vector and finds them by scanning for a uid or txid. The
 * teacher and the current user are positions in that vector, so they hold while members are
 * appended and are reset together with it by clear(). Lookups hand out copies: a change to a copy
 * reaches the list through setUserInfoByUid or one of the flag setters. Of the setters,
 * setIsInChannel and setIsMuteVideo tell listeners through a signal; the other writes are silent.
 */
#include "utility/userlist.h"

#include "mgr/singleton.h"
#include "role/buildrole.h"

#include <QtDebug>

// Logs and stores the flag of this one record. It emits nothing, so a caller that needs listeners
// told goes through the UserList method of the same name.
void UserInfo::setIsInChannel(bool value)
{
    qInfo("setIsInChannel, uid:%s, value:%d", qUtf8Printable(uid), value ? 1 : 0);
    isInChannel = value;
}

void UserInfo::setIsMuteVideo(bool value)
{
    qInfo("setIsMuteVideo, uid:%s, value:%d", qUtf8Printable(uid), value ? 1 : 0);
    isMuteVideo = value;
}

UserList::UserList()
    : QObject(nullptr)
{
}

UserList* UserList::instance()
{
    return Singleton<UserList>::instance();
}

int UserList::getUserCount() const
{
    return members.size();
}

UserInfo UserList::getUserInfoByIdx(int idx) const
{
    if (idx < 0 || idx >= members.size()) {
        qCritical().noquote() << QStringLiteral("idx is incorrect. idx:%1").arg(idx);
        return UserInfo();
    }
    return members.at(idx);
}

UserInfo UserList::getTeacher() const
{
    // The index is checked here on reading, because setTeacherIdx stores any value. It is -1 until
    // set, and an index set before the members are added becomes valid once the list is long
    // enough.
    if (teacherIdx < 0 || teacherIdx >= members.size()) {
        qCritical().noquote() << QStringLiteral(
            "teacherIdx is incorrect, you may not initialized. teacheIdx:%1")
                                     .arg(teacherIdx);
        return UserInfo();
    }
    return members.at(teacherIdx);
}

UserInfo UserList::getCurUser() const
{
    if (curUserIdx < 0 || curUserIdx >= members.size()) {
        qCritical().noquote() << QStringLiteral(
            "curUserIdx is incorrect, you may not initialized. curUserIdx:%1")
                                     .arg(curUserIdx);
        return UserInfo();
    }
    return members.at(curUserIdx);
}

UserInfo UserList::getOtherUser() const
{
    // Without a valid current user this uid is empty, and the loop then returns the first member
    // whose uid is not empty.
    const QString currentUid = getCurUser().uid;
    for (const UserInfo& member : members) {
        if (member.uid != currentUid)
            return member;
    }
    return UserInfo();
}

void UserList::setTeacherIdx(int idx)
{
    teacherIdx = idx;
    // The teacher build has no separate current user to set; in the student build curUserIdx stays
    // as it is and needs its own setCurUserIdx call.
    if (isStudentApp() == 0)
        curUserIdx = idx;
}

void UserList::setCurUserIdx(int idx)
{
    curUserIdx = idx;
}

void UserList::setClassId(const QString& id)
{
    classId = id;
}

void UserList::addUserInfo(const UserInfo& info)
{
    // Appends without looking for the same uid. With a duplicate, the uid lookups and setters keep
    // reaching the earlier record.
    members.append(info);
}

void UserList::addUserInfos(const QVector<UserInfo>& infos)
{
    members.append(infos);
}

void UserList::clear()
{
    members.clear();
    // Both indices must go with the members: an old index could otherwise point at a different
    // person once the list is filled again.
    teacherIdx = -1;
    curUserIdx = -1;
}

int UserList::indexOfUid(const QString& uid) const
{
    for (int i = 0; i < members.size(); ++i) {
        if (members.at(i).uid == uid)
            return i;
    }
    return -1;
}

int UserList::indexOfUidLogged(const QString& uid, const char* found, const char* notFound) const
{
    const int idx = indexOfUid(uid);
    qInfo("%s", idx >= 0 ? found : notFound);
    return idx;
}

UserInfo UserList::findUserByUid(const QString& uid) const
{
    const int idx = indexOfUid(uid);
    // Unlike getUserInfoByUid, a miss is not logged here; the caller recognises it by the default
    // record.
    return idx >= 0 ? members.at(idx) : UserInfo();
}

UserInfo UserList::findUserByTxid(const QString& txid) const
{
    for (const UserInfo& member : members) {
        if (member.txid == txid)
            return member;
    }
    return UserInfo();
}

bool UserList::getUserInfoByUid(const QString& uid, UserInfo& out) const
{
    const int idx = indexOfUid(uid);
    // On a miss out keeps what the caller had in it, so the return value must be tested before out
    // is used.
    if (idx < 0) {
        qCritical().noquote() << QStringLiteral("not found UserInfo, uid:%1").arg(uid);
        return false;
    }
    out = members.at(idx);
    return true;
}

int UserList::getUserTypeByUid(const QString& uid) const
{
    UserInfo info;
    // 0 is neither the student nor the teacher type, so it tells an unknown uid apart from both.
    return getUserInfoByUid(uid, info) ? info.userType : 0;
}

bool UserList::setUserInfoByUid(const UserInfo& info)
{
    const int idx = indexOfUid(info.uid);
    if (idx < 0) {
        qCritical().noquote() << QStringLiteral("not found UserInfo, uid:%1").arg(info.uid);
        return false;
    }
    // Replaces the whole record, including the channel, mute and video flags, and emits no signal.
    // To change one field, start from a fresh copy, or newer flags are overwritten.
    members[idx] = info;
    return true;
}

bool UserList::getIsInChannel(const QString& uid) const
{
    qInfo("getIsInChannel uid:%s", qUtf8Printable(uid));
    const int idx = indexOfUidLogged(uid, "found it", "not found");
    // The index test comes first and guards at(), so an unknown uid reads as not in the channel.
    return idx >= 0 && members.at(idx).isInChannel;
}

bool UserList::getIsMuteVideo(const QString& uid) const
{
    qInfo("getIsMuteVideo uid:%s", qUtf8Printable(uid));
    const int idx = indexOfUidLogged(uid, "found it", "not found");
    return idx >= 0 && members.at(idx).isMuteVideo;
}

bool UserList::getVideoReadyForPlaying(const QString& uid) const
{
    qInfo("getVideoReadyForPlaying uid:%s", qUtf8Printable(uid));
    const int idx = indexOfUidLogged(uid, "found it", "not found");
    return idx >= 0 && members.at(idx).videoReadyForPlaying;
}

void UserList::setIsInChannel(const QString& uid, bool value)
{
    qInfo("setIsInChannel uid:%s, value:%d", qUtf8Printable(uid), value ? 1 : 0);
    const int idx = indexOfUidLogged(uid, "found it", "not found");
    if (idx < 0)
        return;
    members[idx].setIsInChannel(value);
    // Emitted after the write, so a directly connected slot already reads the new state. It is
    // sent even when the value did not change, but not for an unknown uid.
    emit onOnlineStatueChange();
}

void UserList::setIsMuteVideo(const QString& uid, bool value)
{
    qInfo("setIsMuteVideo uid:%s, value:%d", qUtf8Printable(uid), value ? 1 : 0);
    const int idx = indexOfUidLogged(uid, "found it", "not found");
    if (idx < 0)
        return;
    members[idx].setIsMuteVideo(value);
    emit onVideoMuteChange(uid, value);
}

void UserList::setVideoReadyForPlaying(const QString& uid, bool value)
{
    qInfo("setVideoReadyForPlaying uid:%s, value:%d", qUtf8Printable(uid), value ? 1 : 0);
    const int idx = indexOfUidLogged(uid, "found it", "not found");
    if (idx >= 0)
        members[idx].videoReadyForPlaying = value;
}

void UserList::setVideoLocalPlayCapability(const QString& uid, int value)
{
    qInfo("entermsg:setVideoLocalPlayCapability uid:%s, value:%d", qUtf8Printable(uid), value);
    const int idx = indexOfUidLogged(uid, "entermsg:found it", "entermsg:not found");
    if (idx >= 0)
        members[idx].videoLocalPlayCapability = value;
}

void UserList::resetAllStudentsInChannelStatus()
{
    qInfo("resetAllStudentsInChannelStatus");
    // Runs over the whole list, the teacher's record included, and emits no onOnlineStatueChange.
    for (UserInfo& member : members)
        member.setIsInChannel(false);
}

void UserList::resetAllStudentsVideoReadyStatus()
{
    qInfo("resetAllStudentsVideoReadyStatus");
    for (UserInfo& member : members)
        member.videoReadyForPlaying = false;
}

bool UserList::isAllStudentsVideoReady() const
{
    for (const UserInfo& member : members) {
        // Teachers and members outside the channel are skipped. With one ready student in the
        // channel and one unready student outside it the answer is true; it is also true when no
        // student is in the channel.
        if (member.userType != 2 && member.isInChannel && !member.videoReadyForPlaying)
            return false;
    }
    return true;
}

bool UserList::isAllStudentsVideoLocalPlayCapable() const
{
    for (const UserInfo& member : members) {
        // Any value other than 0 counts as capable. A student in the channel whose capability was
        // never set still has the default 0 and makes the answer false.
        if (member.userType != 2 && member.isInChannel && member.videoLocalPlayCapability == 0)
            return false;
    }
    return true;
}
