#pragma once

#include "utility/userlist.h"

#include <QJsonArray>
#include <QString>
#include <QVector>

// The member list of a lesson as a class start makes it, for tests that need one:
//   MemberListBuilder().classId(kClassId).teacher(kTeacher, "Ms Lane").student(kSelf).own()
//       .student(kOther).fill();
// Members keep the order they were added in; the first teacher added is the list's teacher and the
// member marked own() the signed-in (current) user.
class MemberListBuilder
{
public:
    MemberListBuilder& classId(const QString& id);
    // A teacher (user type 2) or a student (user type 1) with only its uid and name set.
    MemberListBuilder& teacher(const QString& uid, const QString& nickname = QString());
    MemberListBuilder& student(const QString& uid, const QString& nickname = QString());
    // Any record as it stands (another user type, a picture, a praise count ...).
    MemberListBuilder& member(const UserInfo& info);
    // The member added last is the signed-in user.
    MemberListBuilder& own();

    // The list a helper program is told on its command line: members as [{"uid", "type"}] (type 2
    // the teacher, else a student), each named by its uid; ownUid the signed-in one.
    static MemberListBuilder fromJson(
        const QString& classId, const QString& ownUid, const QJsonArray& members);

    // Empties list, adds the members, sets the teacher index, then the current-user index (in that
    // order, as the class start does), and the class id when one was given. Returns list.
    UserList* fill(UserList* list = UserList::instance()) const;

    QString ownUid() const;
    const QVector<UserInfo>& members() const { return m_members; }

private:
    QVector<UserInfo> m_members;
    int m_own = -1;
    QString m_classId;
    bool m_hasClassId = false;
};
