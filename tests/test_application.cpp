#include "mgr/apprestart.h"
#include "mgr/baseapplication.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/logmgr.h"
#include "mgr/singleton.h"
#include "mgr/singletonmgrbase.h"
#include "mgr/studentapplication.h"
#include "mgr/zodevicemgr.h"
#include "role/buildrole.h"
#include "session/login/logincontroller.h"
#include "standin-server/standinapi.h"
#include "support/messagecapture.h"
#include "support/standinclient.h"
#include "support/testsupport.h"
#include "utility/constants.h"
#include "utility/hashutil.h"
#include "utility/settingsutil.h"
#include "widget/login/logininfo.h"
#include "widget/login/studentloginwidget.h"
#include "widget/student/supervisionclass.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <memory>

namespace {

// The text is distinctive enough that finding it in any captured line means the token was logged,
// not that it matched by chance.
const char* const kToken = "SECRET-TOKEN-42";

// The student application with a hand on the login window it makes, so the test sees what the
// window did while the application prepared it.
class ProbeApplication : public StudentApplication
{
public:
    // Overriding the factory is what gives the test access to the window, because run() creates
    // and prepares it internally.
    baseloginwidget* createLoginWidget() override
    {
        window = StudentApplication::createLoginWidget();
        return window;
    }

    // A QPointer turns null when the window is deleted, so the check after run() also proves that
    // the window still exists.
    QPointer<baseloginwidget> window;
};

// True when the window's sign-in has a request under way (its handle is a child of the controller).
bool loginSent(const baseloginwidget& window)
{
    // This tells that a request was started, not that it was answered, so it can be asked right
    // after run() or a click without waiting.
    return window.controller()->findChild<EntityNetworkReplyHolder*>() != nullptr;
}

// The account and password are fixed because commandLine compares the received login with these
// same two values. The flags are ints: 1 is on, 0 is off.
void storeLoginForm(int remember, int autoLogin)
{
    LoginInfo info;
    info.username = QStringLiteral("13800000000");
    info.password = QStringLiteral("pw-123456");
    info.shouldRememberPassword = remember;
    info.shouldAutoLogin = autoLogin;
    LoginInfoStore::write(info);
}

// These values are static, so a supervision row would otherwise leave its token and class id to
// the next test.
void resetSupervision()
{
    SupervisionClass::setSupervisionClassFlag(false);
    SupervisionClass::setSupervisionToken(QString());
    SupervisionClass::setSupervisionClassId(QString());
}

// Manager doubles that note what happens to them.
QStringList g_managerEvents;

// The character makes each instantiation a separate type, so Singleton keeps a separate instance
// for 'A', 'B' and 'M', and the events carry that letter.
template <char Name> class ProbeManager : public SingletonMgrBase
{
public:
    ProbeManager() { g_managerEvents << QStringLiteral("create %1").arg(Name); }
    void init() override { g_managerEvents << QStringLiteral("init %1").arg(Name); }
};

// Serves as the condition of a table row; false means that the row's manager must not even be
// created.
bool notWanted()
{
    return false;
}

// The constructor starts the thread, so merely creating the singleton would have a visible effect.
// That makes it suitable for checking that stopping does not create it.
class ThreadOwner : public SingletonMgrBase
{
public:
    ThreadOwner() { m_thread.start(); }
    void stop()
    {
        // quit() has to come first: the thread sits in its event loop, and wait() alone would
        // block for good. wait() then makes sure the thread has ended on return, as destroying a
        // running QThread is fatal.
        m_thread.quit();
        m_thread.wait();
    }
    bool running() const { return m_thread.isRunning(); }

private:
    QThread m_thread;
};

} // namespace

class TestApplication : public QObject
{
    Q_OBJECT
    // Every login request goes to the stand-in on loopback.
    StandInApi m_api;

    // The login the stand-in received last: the account and the hashed password.
    QPair<QString, QString> lastLogin() const
    {
        // The values come from the most recent call only; callers first wait until a call has
        // arrived, otherwise there would be nothing to read.
        const StandInApi::Call call = m_api.lastCallTo(QStringLiteral("/PcStudents/login"));
        return qMakePair(call.request.formValue(QStringLiteral("username")),
            call.request.formValue(QStringLiteral("password")));
    }

private slots:
    void initTestCase()
    {
        // The tests below use the student window and the student login path, so a build with
        // another role stops here.
        QCOMPARE(isStudentApp(), 1);
        QVERIFY(StandInClient::start(m_api));
        // The log manager's handler goes in first, as the application's first cycle would put it;
        // a later init leaves it alone, so each test's capture sees every line.
        Singleton<LogMgr>::instance()->init();
        QVERIFY(TestSupport::resetUserFolders());
        // The first-run device test has a test of its own; here each lobby opens at once.
        ZoDeviceMgr::instance()->setDeviceConfig(QStringLiteral("hasDeviceChecked"), QStringLiteral("1"));
    }

    void init()
    {
        // Order does not matter in this reset, but each line does: the empty login value stands
        // for "no saved form", and cleared calls let a row expect exactly one login.
        resetSupervision();
        SettingsUtil::setValue(LOGIN_INFO_KEY, QString());
        m_api.clearCalls();
        Singleton<AppRestart>::instance()->setAppRestart(false);
        Singleton<AppRestart>::instance()->setCurClassId(QString());
    }

    void commandLine_data()
    {
        // The first two columns are the input, the others the expected outcome. logsInAtOnce is
        // the combined result of the stored choice, the restart and the supervision.
        QTest::addColumn<QString>("argument"); // empty: no argument
        QTest::addColumn<int>("storedAutoLogin");
        QTest::addColumn<bool>("autoLoginAllowed");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<QString>("restartClassId");
        QTest::addColumn<bool>("supervision");
        QTest::addColumn<QString>("supervisionClassId");
        QTest::addColumn<bool>("logsInAtOnce");

        // The token stands between "token=" and "&classId=", and 777 is what follows; both are
        // expected back from SupervisionClass.
        const QString supervision
            = QStringLiteral("norvale://supervisionClass/token=%1&classId=777").arg(kToken);
        QTest::newRow("none, auto login not chosen")
            << QString() << 0 << true << false << "" << false << "" << false;
        QTest::newRow("none, auto login chosen")
            << QString() << 1 << true << false << "" << false << "" << true;
        // The restart itself causes the login: the stored auto login is 0, yet a request is
        // expected.
        QTest::newRow("restart logs in without auto login")
            << "AppRestart:12345" << 0 << true << true << "12345" << false << "" << true;
        QTest::newRow("restart marker inside the argument")
            << "norvale://AppRestart:12345" << 0 << true << true << "12345" << false << "" << true;
        // The stored auto login is 1 here, but supervision forbids it, so the window opens and
        // waits.
        QTest::newRow("supervision turns auto login off")
            << supervision << 1 << false << false << "" << true << "777" << false;
        // The class id ends at the space, giving "12345" and not the rest of the argument. Restart
        // has the last word on logging in: supervision data is stored, yet auto login is allowed
        // and a request goes out.
        QTest::newRow("both: supervision, then restart")
            << QStringLiteral("AppRestart:12345 supervisionClass/token=%1&classId=777").arg(kToken) << 0
            << true << true << "12345" << true << "777" << true;
        // The marker is case-sensitive, so no supervision data is stored and the stored auto login
        // applies. The token must still stay out of the log, because the check for it runs on
        // every row.
        QTest::newRow("marker with a capital S is not supervision")
            << QStringLiteral("SupervisionClass/token=%1&classId=777").arg(kToken) << 1 << true << false << ""
            << false << "" << true;
    }

    // The whole start of a cycle with each kind of first argument: what the login window is allowed,
    // what the process remembers, and that the supervision token reaches no log line.
    void commandLine()
    {
        QFETCH(QString, argument);
        QFETCH(int, storedAutoLogin);
        QFETCH(bool, autoLoginAllowed);
        QFETCH(bool, restart);
        QFETCH(QString, restartClassId);
        QFETCH(bool, supervision);
        QFETCH(QString, supervisionClassId);
        QFETCH(bool, logsInAtOnce);

        // Remember is 1 in every row, because a form stored without its password could not be used
        // to log in at once.
        storeLoginForm(1, storedAutoLogin);
        // argv needs writable char pointers, so the texts live in local byte arrays that outlast
        // run().
        QByteArray program("norvale-student");
        QByteArray first = argument.toUtf8();
        char* argv[] = {program.data(), first.data(), nullptr};
        // With an empty argument argv[1] still points to an empty text, but a count of 1 says
        // there is no argument.
        const int argc = argument.isEmpty() ? 1 : 2;

        // The capture has to exist before run(), or the lines written while the argument is
        // analysed would be missed.
        MessageCapture capture;
        ProbeApplication application;
        application.run(argc, argv);
        QVERIFY(application.window);
        // The test takes over the window, since nothing closes it here and WA_DeleteOnClose would
        // not act. Being declared after the application, it is destroyed before it.
        std::unique_ptr<baseloginwidget> window(application.window.data());

        QVERIFY(window->isVisible());
        QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(window->shouldAutoLogin(), autoLoginAllowed);
        QCOMPARE(window->isRestartedProcess(), restart);
        QCOMPARE(loginSent(*window), logsInAtOnce);
        if (logsInAtOnce) {
            // The request travels through the event loop, so the test waits for its arrival;
            // exactly one login must come in.
            QTRY_COMPARE(m_api.callsTo(QStringLiteral("/PcStudents/login")).size(), 1);
            QCOMPARE(lastLogin(),
                qMakePair(QStringLiteral("13800000000"), HashUtil::md5Hex(QStringLiteral("pw-123456"))));
        }
        // The id is checked in the parser's own result and again in AppRestart, where the start
        // cycle has stored it. Both are empty when the argument holds no restart marker.
        QCOMPARE(LaunchArgument::parse(argument).restartClassId, restartClassId);
        QCOMPARE(Singleton<AppRestart>::instance()->getCurClassId(), restartClassId);
        QCOMPARE(SupervisionClass::getSupervisionClassFlag(), supervision);
        QCOMPARE(SupervisionClass::getSupervisionClassId(), supervisionClassId);
        QCOMPARE(
            SupervisionClass::getSupervisionToken(), supervision ? QString::fromLatin1(kToken) : QString());

        QVERIFY(capture.contains(QStringLiteral("<supervision> argc count:%1").arg(argc)));
        // The line about the first argument is written only when there is one, and the loop below
        // makes sure that it does not contain the token.
        QCOMPARE(capture.contains(QStringLiteral("<supervision> argv1:")), !argument.isEmpty());
        QCOMPARE(capture.contains(QStringLiteral("<AppRestart> start application, parameter:")), restart);
        for (const QString& line : capture.messages())
            QVERIFY2(!line.contains(QLatin1String(kToken)), qPrintable("token in the log: " + line));
        QVERIFY2(!capture.contains(QStringLiteral("pw-123456")), "password in the log");
    }

    // Acceptance is all or nothing: either flag, token and class id are all set, or all three stay
    // at the values init() gave them.
    void supervisionParameter_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("classId");
        QTest::newRow("token and class id") << "x/supervisionClass/token=T0k&classId=42" << true << "T0k"
                                            << "42";
        QTest::newRow("without the marker") << "token=T0k&classId=42" << false << ""
                                            << "";
        // Both markers are present but in the wrong order, so no token lies between them and the
        // whole argument is refused.
        QTest::newRow("class id marker before the token")
            << "supervisionClass/&classId=42token=T0k" << false << ""
            << "";
        // Without either marker nothing is read from the wrong text (no token from position 5, no
        // class id from position 7).
        QTest::newRow("without token=: not accepted") << "supervisionClass/abc&classId=42" << false << ""
                                                      << "";
        QTest::newRow("without &classId: not accepted") << "supervisionClass/token=T0k" << false << ""
                                                        << "";
        QTest::newRow("classId= without &: not accepted")
            << "supervisionClass/token=T0k classId=42" << false << ""
            << "";
        QTest::newRow("empty class id: not accepted") << "supervisionClass/token=T0k&classId=" << false << ""
                                                      << "";
    }

    void supervisionParameter()
    {
        QFETCH(QString, argument);
        QFETCH(bool, flag);
        QFETCH(QString, token);
        QFETCH(QString, classId);
        MessageCapture capture;
        SupervisionClass::analysisSupervisionParameter(argument);
        QCOMPARE(SupervisionClass::getSupervisionClassFlag(), flag);
        QCOMPARE(SupervisionClass::getSupervisionToken(), token);
        QCOMPARE(SupervisionClass::getSupervisionClassId(), classId);
        // Rejected rows expect an empty token, which gives nothing to search for.
        if (!token.isEmpty())
            QVERIFY(!capture.contains(token));
    }

    void tokenLeftOutOfLogText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("loggable");
        QTest::newRow("supervision") << "supervisionClass/token=abc&classId=7"
                                     << "supervisionClass/token=&classId=7";
        // The token runs up to "&classId", not to the first &, so "a&b&c" is removed as a whole
        // and no tail of it stays in the log.
        QTest::newRow("token with & inside") << "token=a&b&c&classId=7"
                                             << "token=&classId=7";
        // Without an end marker the token's length is unknown, so everything after "token=" goes,
        // even the restart part that follows it.
        QTest::newRow("no &classId: to the end") << "token=abc&x=1 AppRestart:5"
                                                 << "token=";
        QTest::newRow("no token") << "AppRestart:5"
                                  << "AppRestart:5";
    }

    void tokenLeftOutOfLogText()
    {
        QFETCH(QString, text);
        QFETCH(QString, loggable);
        QCOMPARE(LaunchArgument::withoutToken(text), loggable);
    }

    void savedFormFillsTheWindow_data()
    {
        QTest::addColumn<int>("remember");
        QTest::newRow("password remembered") << 1;
        QTest::newRow("password not remembered") << 0;
    }

    void savedFormFillsTheWindow()
    {
        QFETCH(int, remember);
        storeLoginForm(remember, 0);
        // Reads the raw setting and not the decoded form, since the window below does get the
        // password back in readable form.
        QVERIFY2(!SettingsUtil::value(LOGIN_INFO_KEY).toString().contains(QLatin1String("pw-123456")),
            "the stored form holds the password in clear text");

        studentloginwidget window;
        window.init();
        window.readLoginInfo();
        QCOMPARE(window.findChild<QLineEdit*>("editMobile")->text(), QStringLiteral("13800000000"));
        // A form stored with remember off brings back the account but leaves the password field
        // empty.
        QCOMPARE(window.findChild<QLineEdit*>("editPassword")->text(),
            remember ? QStringLiteral("pw-123456") : QString());
        QCOMPARE(window.findChild<QCheckBox*>("chkRememberPassword")->isChecked(), remember == 1);
        QVERIFY(!window.findChild<QCheckBox*>("chkAutoLogin")->isChecked());
        // Filling in the fields is not a login: auto login is 0 and this is no restarted process.
        QVERIFY(!loginSent(window));
    }

    void withoutSavedFormNothingHappens()
    {
        studentloginwidget window;
        window.init();
        // A restart would normally log in at once. With no stored form there is nothing to send,
        // so even this flag must not start a request.
        Singleton<AppRestart>::instance()->setAppRestart(true);
        MessageCapture capture;
        window.readLoginInfo();
        QVERIFY(capture.contains(QStringLiteral("no jsonLoginInfo")));
        QVERIFY(!loginSent(window));
        QVERIFY(window.findChild<QLineEdit*>("editMobile")->text().isEmpty());
    }

    void loginButtonChecksTheInput()
    {
        studentloginwidget window;
        window.init();
        auto* account = window.findChild<QLineEdit*>("editMobile");
        auto* password = window.findChild<QLineEdit*>("editPassword");
        auto* button = window.findChild<QPushButton*>("btnLogin");

        QVERIFY(!button->isEnabled()); // no account yet
        // Blanks alone do not count as an account, so the button stays disabled; it is judged by
        // the trimmed text.
        account->setText(QStringLiteral("   "));
        QVERIFY(!button->isEnabled());
        account->setText(QStringLiteral(" 13800000000 "));
        QVERIFY(button->isEnabled());
        // The button depends on the account only; the empty password is found on the click, which
        // shows an error and sends nothing.
        button->click();
        QCOMPARE(window.errorText(), QStringLiteral("密码为空"));
        QVERIFY(!loginSent(window));

        password->setText(QStringLiteral(" pw "));
        // Return in the password field has the same effect as the button, and the new attempt also
        // clears the earlier error.
        QTest::keyClick(password, Qt::Key_Return);
        QVERIFY(loginSent(window));
        QVERIFY(window.errorText().isEmpty());
        QTRY_COMPARE(m_api.callsTo(QStringLiteral("/PcStudents/login")).size(), 1);
        // Both fields are trimmed before use: " pw " is hashed as "pw", and the account is sent
        // without its blanks.
        QCOMPARE(
            lastLogin(), qMakePair(QStringLiteral("13800000000"), HashUtil::md5Hex(QStringLiteral("pw"))));
        QCOMPARE(SettingsUtil::value(QStringLiteral("PossibleIdUtil.possible.id")).toString(),
            QStringLiteral("13800000000"));
    }

    void autoLoginAndRememberAreCoupled()
    {
        studentloginwidget window;
        window.init();
        auto* remember = window.findChild<QCheckBox*>("chkRememberPassword");
        auto* autoLogin = window.findChild<QCheckBox*>("chkAutoLogin");
        // Auto login needs a stored password, so switching it on switches remember on, and
        // switching remember off takes auto login with it. The coupling does not work backwards:
        // remember alone leaves auto login off.
        autoLogin->setChecked(true);
        QVERIFY(remember->isChecked());
        remember->setChecked(false);
        QVERIFY(!autoLogin->isChecked());
        remember->setChecked(true);
        QVERIFY(!autoLogin->isChecked());
    }

    // Rows run in order; a manager is created once and initialised on every cycle; a row that is not
    // wanted creates nothing.
    void managerTableKeepsManagersAcrossCycles()
    {
        // The optional last member is the row's condition; rows A and B leave it out and always
        // run.
        const std::vector<ManagerEntry> table = {
            {"A", &obtainAndInitManager<ProbeManager<'A'>>},
            {"M", &obtainAndInitManager<ProbeManager<'M'>>, &notWanted},
            {"B", &obtainAndInitManager<ProbeManager<'B'>>},
        };
        g_managerEvents.clear();
        BaseApplication::initManagers(table);
        // The second pass stands for a further application cycle. The managers already exist, so
        // it adds only "init A" and "init B" to the events.
        BaseApplication::initManagers(table);
        QCOMPARE(
            g_managerEvents, (QStringList {"create A", "init A", "create B", "init B", "init A", "init B"}));
        // The condition is asked before the singleton is touched, otherwise an instance of 'M'
        // would exist by now.
        QVERIFY(!Singleton<ProbeManager<'M'>>::exists());
    }

    void threadOwnerStopNeverCreatesAndStopsTheThread()
    {
        // Nothing has asked for the singleton yet, so stopping has to be a no-op; creating it here
        // would start a thread just to end it.
        stopManagerIfCreated<ThreadOwner, &ThreadOwner::stop>();
        QVERIFY(!Singleton<ThreadOwner>::exists());
        ThreadOwner* owner = Singleton<ThreadOwner>::instance();
        QVERIFY(owner->running());
        // The instance exists this time, so stop() is called on it, and because stop() waits,
        // running() can be checked at once.
        stopManagerIfCreated<ThreadOwner, &ThreadOwner::stop>();
        QVERIFY(!owner->running());
    }
};

// Unlike a guiless main, this creates an application object that supports the widgets used above.
QTEST_MAIN(TestApplication)
#include "test_application.moc"
