/*
 * Rebuilds a lesson's member list from its class information: teacher first, then the signed-in
 * student, then the others. One pass over the students adds the signed-in one directly and
 * collects the rest in a vector that is appended last. This moves one student forward without
 * disturbing the order of the others.
 */
#include "utility/classmembers.h"

#include "biz/httpapi/entity/classinfoentity.h"
#include "utility/logtext.h"
#include "utility/userlist.h"

#include <QVector>
#include <QtDebug>

namespace ClassMembers {

void fillFromClassInfo(UserList& list, const ClassInfoEntity& info, const QString& signedInUid)
{
    list.clear();

    UserInfo teacher;
    teacher.uid = info.teacher.tid;
    teacher.nickname = info.teacher.nickname;
    teacher.pic = info.teacher.pic;
    teacher.txid = info.teacher.txid;
    teacher.userType = 2;
    teacher.likeNum = 0;
    list.addUserInfo(teacher);
    // Index 0 is right because the list was emptied above and the teacher is the first member
    // added.
    list.setTeacherIdx(0);

    QVector<UserInfo> others;
    for (const ClassStudentInfo& student : info.students) {
        UserInfo member;
        member.uid = student.id;
        member.nickname = student.nickname;
        member.likeNum = student.like_num.toInt(); // text that is no number counts 0
        member.pic = student.pic;
        member.txid = student.txid;
        member.userType = 1;
        member.sid = student.lastAwardsInfo.sid;
        member.award_id = student.lastAwardsInfo.award_id;
        member.award_time = student.lastAwardsInfo.award_time;
        // The name comes from the server: its log line is cut.
        qInfo().noquote() << "student userName" << LogText::cut(member.nickname);
        // Without the empty test, a student with an empty id would become the current user when
        // nobody's uid is given.
        if (!signedInUid.isEmpty() && member.uid == signedInUid) {
            list.addUserInfo(member);
            // The member just added is the last one; with the teacher alone before it, its index
            // is 2 - 1 = 1.
            list.setCurUserIdx(list.getUserCount() - 1);
        } else {
            others.append(member);
        }
    }
    list.addUserInfos(others);
}

} // namespace ClassMembers
