// The moves between the program's windows, with real windows offscreen against the stand-in API:
// login window -> lobby -> classroom window -> the next lesson's classroom window -> lobby -> login
// window -> lobby. After each move exactly the windows it leaves open exist; none is left behind.

#include "mgr/appcontext.h"
#include "mgr/singleton.h"
#include "mgr/zodevicemgr.h"
#include "standin-server/standinapi.h"
#include "support/classroomfixture.h"
#include "support/standinclient.h"
#include "support/testsupport.h"
#include "utility/constants.h"
#include "utility/settingsutil.h"
#include "widget/classentrycontroller.h"
#include "widget/login/logininfo.h"
#include "widget/login/studentloginwidget.h"
#include "widget/student/coursemainwidget.h"
#include "widget/widgetclassroom.h"
#include "widget/windownavigator.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>

namespace {

constexpr int kWaitMs = 10000;

// The stand-in's lessons are seeded around noon of today (9001 began at 11:55, 9002 begins at
// 12:40); the classroom windows live at 12:45 on the server's clock, so no start reminder shows.
const QDateTime kSeed(QDate::currentDate(), QTime(12, 0));
const qint64 kRoomNowMs = kSeed.addSecs(45 * 60).toMSecsSinceEpoch();

// The student program's windows, with classroom windows whose parts only record; every window
// made is noted.
class StudentWindows : public RoleWindows
{
public:
    ClassroomRecord record;
    QStringList made;

    baseloginwidget* createLoginWidget() override
    {
        made << QStringLiteral("login");
        return new studentloginwidget(nullptr);
    }
    BaseCourseMainWidget* createLobby(WindowNavigator* navigator) override
    {
        made << QStringLiteral("lobby");
        return new CourseMainWidget(navigator, nullptr);
    }
    WidgetClassRoom* createClassRoom() override
    {
        made << QStringLiteral("classroom");
        ClassroomServices services = ClassroomFixture::services(&record);
        services.clock = [] { return kRoomNowMs; };
        return new WidgetClassRoom(std::move(services), nullptr);
    }
};

// The program's windows that exist now, by class name, sorted.
QStringList openWindows()
{
    QStringList names;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<baseloginwidget*>(window) || qobject_cast<BaseCourseMainWidget*>(window)
            || qobject_cast<WidgetClassRoom*>(window))
            names << QString::fromLatin1(window->metaObject()->className());
    }
    names.sort();
    return names;
}

const QStringList kLoginOnly {QStringLiteral("studentloginwidget")};
const QStringList kLobbyOnly {QStringLiteral("CourseMainWidget")};
const QStringList kLobbyAndClassroom {QStringLiteral("CourseMainWidget"), QStringLiteral("WidgetClassRoom")};

} // namespace

class TestWindowNavigator : public QObject
{
    Q_OBJECT
    StandInApi m_api {kSeed};

    // Logs in from the navigator's login window with the saved form, as a click on its button does.
    void logInFrom(WindowNavigator& navigator)
    {
        baseloginwidget* login = navigator.loginWidget();
        QVERIFY(login);
        QVERIFY(login->isVisible());
        login->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(openWindows(), kLobbyOnly, kWaitMs);
        QVERIFY(!navigator.loginWidget());
        QVERIFY(navigator.lobby());
        QVERIFY(navigator.lobby()->isVisible());
        QVERIFY(navigator.lobby()->testAttribute(Qt::WA_DeleteOnClose));
    }

private slots:
    void initTestCase()
    {
        // The live engine that a login starts runs on its virtual devices.
        qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
        QVERIFY(TestSupport::resetUserFolders());
        m_api.setNotices({}); // no notice pops up over the lobby
        QVERIFY(StandInClient::start(m_api));
        ZoDeviceMgr::instance()->setDeviceConfig(QStringLiteral("hasDeviceChecked"), QStringLiteral("1"));
        Singleton<AppContext>::instance()->setIsInClass(false);
        LoginInfo saved;
        saved.username = StandInApi::demoStudent().username;
        saved.password = StandInApi::demoStudent().password;
        saved.shouldRememberPassword = 1;
        saved.shouldAutoLogin = 0;
        LoginInfoStore::write(saved);
    }

    void loginLessonsLogoutAndLoginAgain()
    {
        StudentWindows windows;
        WindowNavigator navigator(windows);

        // Start: one login window, which waits for the click.
        QStringList prepared;
        navigator.showLoginWidget([&](baseloginwidget& login) {
            prepared << QStringLiteral("prepared");
            QVERIFY(login.testAttribute(Qt::WA_DeleteOnClose));
            QVERIFY(!login.isVisible());
        });
        QCOMPARE(prepared.size(), 1);
        QCOMPARE(openWindows(), kLoginOnly);
        logInFrom(navigator);
        if (QTest::currentTestFailed())
            return;
        BaseCourseMainWidget* lobby = navigator.lobby();

        // A lesson: its classroom window comes from the navigator and is the one the lobby holds.
        lobby->joinClass(QStringLiteral("9001"));
        QTRY_VERIFY_WITH_TIMEOUT(navigator.classRoom() && navigator.classRoom()->isStarted(), kWaitMs);
        QCOMPARE(lobby->classRoom(), navigator.classRoom());
        QCOMPARE(openWindows(), kLobbyAndClassroom);

        // The continuous class: the first classroom window goes, the next lesson's takes its place.
        QPointer<WidgetClassRoom> first = navigator.classRoom();
        lobby->classEntry()->switchToClass(QStringLiteral("9002"));
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(navigator.classRoom() && navigator.classRoom()->isStarted(), kWaitMs);
        QCOMPARE(navigator.classRoom()->getClassId(), QStringLiteral("9002"));
        QCOMPARE(lobby->classRoom(), navigator.classRoom());
        QCOMPARE(openWindows(), kLobbyAndClassroom);

        // Leaving the lesson: back to the lobby alone, shown again.
        navigator.classRoom()->close();
        QTRY_VERIFY_WITH_TIMEOUT(!navigator.classRoom() && !lobby->classRoom(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(openWindows(), kLobbyOnly, kWaitMs);
        QVERIFY(lobby->isVisible());
        QVERIFY(!lobby->isMinimized());

        // Log-out: exactly one login window, which does not log in by itself; the lobby is gone.
        QPointer<BaseCourseMainWidget> oldLobby = lobby;
        lobby->logout();
        QTRY_VERIFY(oldLobby.isNull());
        QCOMPARE(openWindows(), kLoginOnly);
        QVERIFY(!navigator.lobby());
        QVERIFY(navigator.loginWidget());
        QVERIFY(!navigator.loginWidget()->shouldAutoLogin());
        QVERIFY(navigator.loginWidget()->testAttribute(Qt::WA_DeleteOnClose));

        // That login window leads to a lobby again: the log-out's window is one of the navigator's.
        logInFrom(navigator);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(windows.made, QStringList({"login", "lobby", "classroom", "classroom", "login", "lobby"}));

        delete navigator.lobby();
        QCOMPARE(openWindows(), QStringList());
    }
};

QTEST_MAIN(TestWindowNavigator)
#include "test_windownavigator.moc"
