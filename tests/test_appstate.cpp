/*
 * Checks the state that the process keeps in singletons: the lesson context, the restart flag with
 * its class id, the signed-in user, the event type and the current class widget. Because the
 * singletons outlive a slot, tests that expect empty values must run before anything in the
 * process fills them. One test also reads the user id on a second thread while the main thread
 * keeps replacing the login data.
 */
#include "mgr/appcontext.h"
#include "mgr/apprestart.h"
#include "mgr/globalcurrentuser.h"
#include "mgr/globaldatamgr.h"
#include "mgr/logeventmgr.h"
#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "mgr/teachercurrentuser.h"

#include <QThread>
#include <QtTest>

// The process-wide lesson context, restart memory and signed-in user, in the student build.
class TestAppState : public QObject
{
    Q_OBJECT
private slots:
    void contextStartsEmptyAndClearKeepsClassType()
    {
        AppContext* context = Singleton<AppContext>::instance();
        QCOMPARE(context->getTimeOffset(), qint64(0));
        QCOMPARE(context->getClassBeginTime(), 0);
        QCOMPARE(context->getClassDuration(), 0);

        context->setClassBeginTime(AppContext::beginTimeFromText("1700000000"));
        context->setClassDuration(25 * 60);
        context->setIsInClass(true);
        context->setClassType("2");
        // This value does not fit in 32 bits, so the comparison below fails if the offset is
        // narrowed on its way in or out.
        context->setTimeOffset(-5000000000LL);
        QCOMPARE(context->getClassBeginTime(), 1700000000);
        QCOMPARE(context->getTimeOffset(), -5000000000LL);

        // Clearing resets the begin time, duration, offset and in-class flag, while the class type
        // "2" survives.
        context->clearClassInfo();
        QCOMPARE(context->getClassBeginTime(), 0);
        QCOMPARE(context->getClassDuration(), 0);
        QCOMPARE(context->getTimeOffset(), qint64(0));
        QVERIFY(!context->getIsInClass());
        QCOMPARE(context->getClassType(), QString("2"));
    }

    void beginTimeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds");
        QTest::newRow("number") << "1700000000" << 1700000000;
        QTest::newRow("not-a-number") << "soon" << 0;
        QTest::newRow("empty") << "" << 0;
        // This text parses as a number, yet a negative begin time is turned into 0 like unreadable
        // text.
        QTest::newRow("negative") << "-5" << 0;
        // The value is 2 to the power of 32, one more than 32 unsigned bits can hold; it must give
        // 0.
        QTest::newRow("too-large") << "4294967296" << 0;
    }
    void beginTimeText()
    {
        QFETCH(QString, text);
        QFETCH(int, seconds);
        QCOMPARE(AppContext::beginTimeFromText(text), seconds);
    }

    void restartRemembersClass()
    {
        AppRestart* restart = Singleton<AppRestart>::instance();
        QVERIFY(!restart->isAppRestart());
        QCOMPARE(restart->getCurClassId(), QString());
        restart->setAppRestart(true);
        restart->setCurClassId("77");
        QVERIFY(restart->isAppRestart());
        // Dropping the flag leaves the class id in place, so the two are kept independently.
        restart->setAppRestart(false);
        QCOMPARE(restart->getCurClassId(), QString("77"));
    }

    void userIdFollowsTheStudentRole()
    {
        QCOMPARE(Singleton<GlobalCurrentUser>::instance()->getUserId(), QString());
        TeacherLoginDataEntity teacher;
        teacher.id = "t-1";
        // The teacher is stored first to show that a filled teacher login does not leak into the
        // student build's id.
        Singleton<TeacherCurrentUser>::instance()->setLoginData(teacher);
        StudentLoginDataEntity student;
        student.id = "s-1";
        student.avatar = "http://a/p.png";
        student.sdk_type = 2;
        Singleton<StudentCurrentUser>::instance()->setLoginData(student);
        QCOMPARE(Singleton<GlobalCurrentUser>::instance()->getUserId(), QString("s-1"));
        QCOMPARE(Singleton<StudentCurrentUser>::instance()->getAvatar(), QString("http://a/p.png"));
        QCOMPARE(Singleton<StudentCurrentUser>::instance()->getLoginData().sdk_type, 2);

        // The message layer reads the id on another thread while a new login writes it.
        QThread* reader = QThread::create([] {
            // The id is already "s-1" when the thread starts, so even the first read must match
            // one of the two ids.
            for (int i = 0; i < 20000; ++i) {
                const QString id = Singleton<GlobalCurrentUser>::instance()->getUserId();
                if (id != "s-1" && id != "s-2")
                    qFatal("torn user id");
            }
        });
        reader->start();
        for (int i = 0; i < 20000; ++i) {
            // Even rounds write "s-2" and odd rounds "s-1"; the last round, 19999, leaves "s-1"
            // behind.
            student.id = (i % 2) ? "s-1" : "s-2";
            Singleton<StudentCurrentUser>::instance()->setLoginData(student);
        }
        // QVERIFY leaves the test on a timeout, so the delete is reached only when the thread has
        // finished; destroying a running QThread would abort the program.
        QVERIFY(reader->wait(20000));
        delete reader;
    }

    void tencentInfoReplacesAllFields()
    {
        StudentCurrentUser* user = Singleton<StudentCurrentUser>::instance();
        user->setTencentInfo("1", "app", "ident", "sig");
        // The empty fields must overwrite "app", "ident" and "sig" instead of being skipped as
        // missing.
        user->setTencentInfo(TencentInfo {"2", "", "", ""});
        QCOMPARE(user->getTencentInfo().account_type, QString("2"));
        QCOMPARE(user->getTencentInfo().tx_sig, QString());
    }

    void eventTypeNamesRoleAndVersion()
    {
        QCOMPARE(Singleton<LogEventMgr>::instance()->getEventType(), QString("win/student/1.8.1.9/event"));
    }

    void classWidgetPointerStartsNull()
    {
        QCOMPARE(Singleton<GlobalDataMgr>::instance()->getCurrentClassWidget(), nullptr);
    }
};

QTEST_GUILESS_MAIN(TestAppState)
#include "test_appstate.moc"
