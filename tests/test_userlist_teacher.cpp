/*
 * Checks what differs when the teacher is the signed-in user: the teacher's entry at index 0
 * doubles as the current user, the other user is the first student, and outgoing envelopes carry 0
 * as their source. The lists are local and filled either by hand or from a short JSON reply.
 */
#include "biz/httpapi/entity/classinfoentity.h"
#include "mgr/message/messageenvelope.h"
#include "utility/classmembers.h"
#include "utility/jsonutil.h"
#include "utility/userlist.h"

#include <QtTest>

// The teacher build: the teacher is the current user, and envelopes carry src 0.
class TestUserListTeacher : public QObject
{
    Q_OBJECT
private slots:
    void teacherIsTheCurrentUserAndTheOtherIsTheFirstStudent()
    {
        UserList list;
        UserInfo teacher;
        teacher.uid = QStringLiteral("t");
        teacher.userType = 2;
        UserInfo student;
        student.uid = QStringLiteral("s1");
        student.userType = 1;
        list.addUserInfo(teacher);
        list.setTeacherIdx(0);
        // setCurUserIdx is not called in this test: marking the teacher's index is enough to make
        // that entry the current user.
        list.addUserInfos({student});
        QCOMPARE(list.getCurUserIdx(), 0);
        QCOMPARE(list.getCurUser().uid, QStringLiteral("t"));
        QCOMPARE(list.getOtherUser().uid, QStringLiteral("s1"));
    }

    void fillFromClassInfoMakesTheTeacherCurrent()
    {
        ClassInfoEntity info;
        // The reply leaves out names, pictures and txids, and still parses.
        QVERIFY(fromJson(
            QStringLiteral(R"({"teacher":{"tid":"t"},"students":[{"id":"s1"},{"id":"s2"}]})"), info));
        UserList list;
        ClassMembers::fillFromClassInfo(list, info, QStringLiteral("t"));
        QCOMPARE(list.getUserCount(), 3);
        QCOMPARE(list.getCurUser().uid, QStringLiteral("t"));
        // The teacher's own uid matches no student, so the students keep the order of the reply
        // behind index 0.
        QCOMPARE(list.getUserInfoByIdx(1).uid, QStringLiteral("s1"));
        QCOMPARE(list.getOtherUser().uid, QStringLiteral("s1"));
    }

    void envelopeSrcIsZero()
    {
        MessageEnvelope envelope;
        BaseMessageEntity header;
        // The first part of what buildMsg returns is the JSON text. Reading it back as a header
        // checks the value that is really sent.
        QVERIFY(fromJson(
            envelope.buildMsg(EmptyData {}, IMMsgType::ClassMode, QStringLiteral("t")).first, header));
        QCOMPARE(header.src, 0);
        QCOMPARE(MessageEnvelope::getSrcType(), 0);
    }
};

QTEST_GUILESS_MAIN(TestUserListTeacher)
#include "test_userlist_teacher.moc"
