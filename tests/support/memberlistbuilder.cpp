/*
 * Collects member records in order and writes them, with the teacher and current-user positions,
 * into a UserList. The setters return the builder so that calls chain; own() depends on the member
 * added just before it, and no list is touched until fill().
 */
#include "support/memberlistbuilder.h"

#include <QJsonObject>

MemberListBuilder& MemberListBuilder::classId(const QString& id)
{
    m_classId = id;
    m_hasClassId = true;
    return *this;
}

MemberListBuilder& MemberListBuilder::teacher(const QString& uid, const QString& nickname)
{
    UserInfo info;
    info.uid = uid;
    info.nickname = nickname;
    info.userType = 2;
    return member(info);
}

MemberListBuilder& MemberListBuilder::student(const QString& uid, const QString& nickname)
{
    UserInfo info;
    info.uid = uid;
    info.nickname = nickname;
    info.userType = 1;
    return member(info);
}

MemberListBuilder& MemberListBuilder::member(const UserInfo& info)
{
    m_members.append(info);
    return *this;
}

MemberListBuilder& MemberListBuilder::own()
{
    // Stores a position, not a uid: after three members it is 2, and with none added it is -1,
    // which fill() takes as no current user.
    m_own = m_members.size() - 1;
    return *this;
}

MemberListBuilder MemberListBuilder::fromJson(
    const QString& classId, const QString& ownUid, const QJsonArray& members)
{
    MemberListBuilder builder;
    builder.classId(classId);
    for (const QJsonValue& value : members) {
        const QJsonObject member = value.toObject();
        const QString uid = member.value(QLatin1String("uid")).toString();
        if (member.value(QLatin1String("type")).toInt() == 2)
            builder.teacher(uid, uid);
        else
            builder.student(uid, uid);
        // Has to follow the add, as own() marks the last member; if ownUid occurs twice, the later
        // entry wins.
        if (uid == ownUid)
            builder.own();
    }
    return builder;
}

UserList* MemberListBuilder::fill(UserList* list) const
{
    list->clear();
    list->addUserInfos(m_members);
    for (int i = 0; i < m_members.size(); ++i) {
        if (m_members.at(i).userType == 2) {
            list->setTeacherIdx(i);
            break;
        }
    }
    if (m_own >= 0)
        list->setCurUserIdx(m_own);
    if (m_hasClassId)
        list->setClassId(m_classId);
    return list;
}

QString MemberListBuilder::ownUid() const
{
    return m_own >= 0 ? m_members.at(m_own).uid : QString();
}
