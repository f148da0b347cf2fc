/*
 * Checks the member list, and the filling of it from a class information reply, on local UserList
 * objects, so apart from the singleton check no list state passes from one test to the next.
 * Members go in by hand or through a parsed JSON reply, and the tests read them back by position,
 * uid, txid or role. The teacher and the current user are kept as indexes into the list, with -1
 * for none, so the order of adding matters. Log lines are tested too: QTest::ignoreMessage fails a
 * test whose announced message does not appear.
 */
#include "biz/httpapi/entity/classinfoentity.h"
#include "support/messagecapture.h"
#include "utility/classmembers.h"
#include "utility/jsonutil.h"
#include "utility/logtext.h"
#include "utility/userlist.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// The nickname is derived from the uid, so "s1" gives "nick-s1". The like count, the awards and
// the channel flags keep the defaults of UserInfo.
UserInfo member(const QString& uid, const QString& txid, int userType)
{
    UserInfo info;
    info.uid = uid;
    info.txid = txid;
    info.nickname = QStringLiteral("nick-") + uid;
    info.userType = userType;
    return info;
}

// A class information reply with the teacher and three students s1, s2, s3.
ClassInfoEntity classInfo()
{
    ClassInfoEntity info;
    // The students differ on purpose for the conversions: s1 has a numeric like count as text and
    // an award, s2 has a like count that is no number, and s3 has neither.
    const bool parsed = fromJson(QStringLiteral(R"({"class_id":"7788",
        "teacher":{"tid":"t","nickname":"Tea","pic":"tp","txid":"900"},
        "students":[{"id":"s1","nickname":"One","like_num":"12","pic":"p1","txid":"901",
                     "lastAwardsInfo":{"sid":"a1","award_id":"3","award_time":"99"}},
                    {"id":"s2","nickname":"Two","like_num":"x","txid":"902"},
                    {"id":"s3","nickname":"Three","txid":"903"}]})"),
        info);
    // QVERIFY returns from the function without a value, so it cannot be used in a helper that
    // returns an entity. qFatal ends the run instead.
    if (!parsed)
        qFatal("the class information fixture is not JSON");
    return info;
}

// Reads by position, so comparing the result checks the order of the members and their number in
// one step.
QStringList uidsOf(const UserList& list)
{
    QStringList uids;
    for (int i = 0; i < list.getUserCount(); ++i)
        uids << list.getUserInfoByIdx(i).uid;
    return uids;
}

// Teacher "t" at 0, the signed-in student "s2" at 1, then "s1" and "s3".
void fillLesson(UserList& list)
{
    // The fixed indexes 0 and 1 below are right only if the list starts empty.
    list.clear();
    list.addUserInfo(member(QStringLiteral("t"), QStringLiteral("900"), 2));
    list.setTeacherIdx(0);
    list.addUserInfo(member(QStringLiteral("s2"), QStringLiteral("902"), 1));
    list.setCurUserIdx(1);
    list.addUserInfos({member(QStringLiteral("s1"), QStringLiteral("901"), 1),
        member(QStringLiteral("s3"), QStringLiteral("903"), 1)});
}
} // namespace

class TestUserList : public QObject
{
    Q_OBJECT
private slots:
    void beforeTheLessonRolesAreEmptyAndLogged()
    {
        UserList list;
        // The expected message has to be announced before the call that logs it. The same holds
        // for the other ignoreMessage lines.
        QTest::ignoreMessage(
            QtCriticalMsg, "curUserIdx is incorrect, you may not initialized. curUserIdx:-1");
        QVERIFY(list.getCurUser().uid.isEmpty());
        QTest::ignoreMessage(QtCriticalMsg, "teacherIdx is incorrect, you may not initialized. teacheIdx:-1");
        QVERIFY(list.getTeacher().uid.isEmpty());
        // With neither role set, getOtherUser complains about the current user's index, not the
        // teacher's.
        QTest::ignoreMessage(
            QtCriticalMsg, "curUserIdx is incorrect, you may not initialized. curUserIdx:-1");
        QVERIFY(list.getOtherUser().uid.isEmpty());
    }

    void studentRoleOrderAndRoles()
    {
        UserList list;
        fillLesson(list);
        QCOMPARE(list.getUserCount(), 4);
        QCOMPARE(list.getTeacher().uid, QStringLiteral("t"));
        QCOMPARE(list.getCurUser().uid, QStringLiteral("s2"));
        QCOMPARE(list.getOtherUser().uid, QStringLiteral("t")); // the data stream's target
        QCOMPARE(list.getUserInfoByIdx(2).uid, QStringLiteral("s1"));
        QCOMPARE(list.getUserInfoByIdx(3).uid, QStringLiteral("s3"));
        // Four members occupy the indexes 0 to 3, so 4 is the first one outside. The call logs it
        // and returns an empty member.
        QTest::ignoreMessage(QtCriticalMsg, "idx is incorrect. idx:4");
        QVERIFY(list.getUserInfoByIdx(4).uid.isEmpty());
    }

    void fillFromClassInfoPutsTheSignedInStudentSecond()
    {
        UserList list;
        list.setClassId(QStringLiteral("7788"));
        // This member must be gone after the fill, while the class id set above must survive it.
        list.addUserInfo(member(QStringLiteral("stale"), QString(), 1));
        ClassMembers::fillFromClassInfo(list, classInfo(), QStringLiteral("s2"));
        // The reply lists s1, s2, s3. The signed-in s2 moves up behind the teacher and the others
        // keep their relative order.
        QCOMPARE(uidsOf(list), (QStringList {"t", "s2", "s1", "s3"}));
        QCOMPARE(list.getTeacherIdx(), 0);
        QCOMPARE(list.getCurUserIdx(), 1);
        QCOMPARE(list.getClassId(), QStringLiteral("7788"));

        const UserInfo teacher = list.getTeacher();
        QCOMPARE(teacher.userType, 2);
        QCOMPARE(teacher.txid, QStringLiteral("900"));
        QCOMPARE(teacher.pic, QStringLiteral("tp"));
        const UserInfo one = list.findUserByUid(QStringLiteral("s1"));
        QCOMPARE(one.userType, 1);
        // The reply carries the count as the text "12" and the list holds it as a number.
        QCOMPARE(one.likeNum, 12);
        QCOMPARE(one.nickname, QStringLiteral("One"));
        QCOMPARE(one.award_id, QStringLiteral("3"));
        QCOMPARE(one.sid, QStringLiteral("a1"));
        QCOMPARE(one.award_time, QStringLiteral("99"));
        QCOMPARE(list.getCurUser().likeNum, 0); // "x" is no number
        QCOMPARE(list.getOtherUser().uid, QStringLiteral("t"));
    }

    void fillFromClassInfoForAStrangerKeepsTheClassOrder()
    {
        UserList list;
        ClassMembers::fillFromClassInfo(list, classInfo(), QStringLiteral("S2")); // ids are case-sensitive
        QCOMPARE(uidsOf(list), (QStringList {"t", "s1", "s2", "s3"}));
        // No student matches, so nobody is moved up and the list has no current user.
        QCOMPARE(list.getCurUserIdx(), -1);
    }

    // Names come from the server: the class start keeps them whole in the list and logs them cut.
    void fillFromClassInfoLogsNamesCut()
    {
        ClassInfoEntity info = classInfo();
        // Only this local copy of the fixture gets the long name.
        info.students[0].nickname = QString(100000, QLatin1Char('n'));
        UserList list;
        MessageCapture logs;
        ClassMembers::fillFromClassInfo(list, info, QString());
        // The full 100000 characters stay in the list. The loop below checks that each captured
        // line stays under the log limit plus 200 characters for the text around the name.
        QCOMPARE(list.findUserByUid(QStringLiteral("s1")).nickname.size(), 100000);
        QVERIFY(logs.contains(QStringLiteral("student userName")));
        for (const QString& line : logs.messages())
            QVERIFY2(line.size() < LogText::kMaxLoggedChars + 200, qPrintable(line.left(80)));
    }

    void lookupsAreExactAndCaseSensitive()
    {
        UserList list;
        fillLesson(list);
        // The txids of the lesson are digits only. "x9" has a letter, so the lookup of "X9" can
        // show that case matters.
        list.addUserInfo(member(QStringLiteral("abc"), QStringLiteral("x9"), 1));
        QCOMPARE(list.findUserByUid(QStringLiteral("abc")).txid, QStringLiteral("x9"));
        QVERIFY(list.findUserByUid(QStringLiteral("ABC")).uid.isEmpty());
        QVERIFY(list.findUserByTxid(QStringLiteral("X9")).uid.isEmpty());
        QCOMPARE(list.findUserByTxid(QStringLiteral("903")).uid, QStringLiteral("s3"));
        QCOMPARE(list.getUserTypeByUid(QStringLiteral("t")), 2);
        QTest::ignoreMessage(QtCriticalMsg, "not found UserInfo, uid:T");
        // An unknown uid gives type 0, which is neither the student's 1 nor the teacher's 2.
        QCOMPARE(list.getUserTypeByUid(QStringLiteral("T")), 0);
    }

    void writeBackOnlyOverwritesKnownMembers()
    {
        UserList list;
        fillLesson(list);
        UserInfo info;
        // Fills a local UserInfo. The changed like count reaches the list only through
        // setUserInfoByUid, which finds the entry by the uid inside the struct.
        QVERIFY(list.getUserInfoByUid(QStringLiteral("s1"), info));
        info.likeNum = 5;
        QVERIFY(list.setUserInfoByUid(info));
        QCOMPARE(list.findUserByUid(QStringLiteral("s1")).likeNum, 5);

        // The same struct under an unknown uid is refused, not appended: the call returns false
        // and the count stays 4.
        info.uid = QStringLiteral("nobody");
        QTest::ignoreMessage(QtCriticalMsg, "not found UserInfo, uid:nobody");
        QVERIFY(!list.setUserInfoByUid(info));
        QCOMPARE(list.getUserCount(), 4);
    }

    void flagSettersSignalOnlyForKnownMembers()
    {
        UserList list;
        fillLesson(list);
        QSignalSpy online(&list, &UserList::onOnlineStatueChange);
        QSignalSpy mute(&list, &UserList::onVideoMuteChange);

        // "S1" differs from the member "s1" only in case, so the setter logs the call, then that
        // it found nobody, and sends no signal.
        QTest::ignoreMessage(QtInfoMsg, "setIsInChannel uid:S1, value:1");
        QTest::ignoreMessage(QtInfoMsg, "not found");
        list.setIsInChannel(QStringLiteral("S1"), true);
        list.setIsMuteVideo(QStringLiteral("ghost"), true);
        list.setVideoReadyForPlaying(QStringLiteral("ghost"), true);
        list.setVideoLocalPlayCapability(QStringLiteral("ghost"), 1);
        QCOMPARE(online.count(), 0);
        QCOMPARE(mute.count(), 0);
        // Asking for an unknown member answers false.
        QVERIFY(!list.getIsInChannel(QStringLiteral("S1")));

        // A known member gives three lines: the call, the find, and the change, which has a comma
        // after the method name.
        QTest::ignoreMessage(QtInfoMsg, "setIsInChannel uid:s1, value:0");
        QTest::ignoreMessage(QtInfoMsg, "found it");
        QTest::ignoreMessage(QtInfoMsg, "setIsInChannel, uid:s1, value:0");
        list.setIsInChannel(QStringLiteral("s1"), false); // unchanged value still signals
        QCOMPARE(online.count(), 1);
        list.setIsMuteVideo(QStringLiteral("s3"), true);
        QCOMPARE(mute.count(), 1);
        // The signal carries the uid first and the new value second.
        QCOMPARE(mute.at(0).at(0).toString(), QStringLiteral("s3"));
        QCOMPARE(mute.at(0).at(1).toBool(), true);
        QVERIFY(list.getIsMuteVideo(QStringLiteral("s3")));
    }

    void videoReadinessCountsOnlyStudentsInTheChannel()
    {
        UserList list;
        fillLesson(list);
        // The check looks for a student in the channel who is not ready. With no student there, it
        // holds.
        QVERIFY(list.isAllStudentsVideoReady()); // nobody in the channel
        QVERIFY(list.isAllStudentsVideoLocalPlayCapable());
        list.setIsInChannel(QStringLiteral("t"), true); // the teacher never counts
        QVERIFY(list.isAllStudentsVideoReady());
        // From here s1 alone decides: s2 and s3 are not ready either, but they are outside the
        // channel.
        list.setIsInChannel(QStringLiteral("s1"), true);
        QVERIFY(!list.isAllStudentsVideoReady());
        QVERIFY(!list.isAllStudentsVideoLocalPlayCapable());
        list.setVideoReadyForPlaying(QStringLiteral("s1"), true);
        list.setVideoLocalPlayCapability(QStringLiteral("s1"), 1);
        QVERIFY(list.isAllStudentsVideoReady());
        QVERIFY(list.isAllStudentsVideoLocalPlayCapable());

        // Takes back the readiness but leaves s1 in the channel, so the check fails again.
        list.resetAllStudentsVideoReadyStatus();
        QVERIFY(!list.isAllStudentsVideoReady());
        // Takes the teacher out of the channel as well as the students. With the channel empty the
        // readiness check holds once more.
        list.resetAllStudentsInChannelStatus();
        QVERIFY(!list.getIsInChannel(QStringLiteral("t")));
        QVERIFY(list.isAllStudentsVideoReady());
    }

    void clearForgetsMembersButKeepsTheClassId()
    {
        UserList list;
        list.setClassId(QStringLiteral("7788"));
        fillLesson(list);
        list.clear();
        QCOMPARE(list.getUserCount(), 0);
        QCOMPARE(list.getTeacherIdx(), -1);
        QCOMPARE(list.getCurUserIdx(), -1);
        // The class id is set apart from the members, and a new fill of the list relies on it
        // staying.
        QCOMPARE(list.getClassId(), QStringLiteral("7788"));
    }

    void theProcessHasOneList() { QCOMPARE(UserList::instance(), UserList::instance()); }
};

// The list needs no window, so the tests run on a QCoreApplication.
QTEST_GUILESS_MAIN(TestUserList)
#include "test_userlist.moc"
