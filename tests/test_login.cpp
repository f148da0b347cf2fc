// The sign-in without its window: the order of the steps after a successful login, the error texts
// by code, failures and a time-out against the stand-in API, the automatic-login rules, and the saved
// form, whose password is never kept readable in the settings file.

#include "biz/httpapi/baseapis.h"
#include "biz/httpapi/entity/loginentity.h"
#include "biz/httpapi/studentapis.h"
#include "live/liveengine.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/http/httpmgr.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "mgr/zodevicemgr.h"
#include "mgr/zostrovamgr.h"
#include "role/buildrole.h"
#include "session/login/studentlogincontroller.h"
#include "session/login/teacherlogincontroller.h"
#include "standin-server/standinapi.h"
#include "support/messagecapture.h"
#include "support/standinclient.h"
#include "support/testsupport.h"
#include "utility/constants.h"
#include "utility/hashutil.h"
#include "utility/settingsutil.h"
#include "widget/login/logininfo.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>
#include <memory>

namespace {

// The student's sign-in with its steps noted as they happen. Tests can send the request elsewhere
// or with a short time-out.
class ProbeController : public StudentLoginController
{
public:
    using StudentLoginController::StudentLoginController;

    // Names of the overridden steps in the order they ran; it stays empty when a login fails
    // before them.
    QStringList steps;
    QString engineUserId;
    TencentInfo engineInfo;
    // The user id found in StudentCurrentUser at the moment the engine starts, which shows whether
    // the record was stored by then.
    QString recordIdAtEngineStart;
    // When set, the login goes to this URL with this time-out instead of the API's own request.
    QString url;
    // Used together with url; it has no effect while url is empty.
    int timeoutMs = 0;

protected:
    // Replaces just the sending of the request. The reply still goes through the controller's own
    // handling, so a test with its own url sees the same failure texts and signals as a normal
    // login.
    EntityNetworkReplyHolder* requestLogin(const QString& account, const QString& password) override
    {
        if (url.isEmpty())
            return StudentLoginController::requestLogin(account, password);
        return new EntityNetworkReplyHolder(this,
            HttpMgr::instance()->post(
                url, StudentApis::loginParams(account, password, QStringLiteral("15")), timeoutMs));
    }

    void startLiveEngine(const QString& userId, const TencentInfo& info) override
    {
        // The step is noted twice: in the list, and as a log line that can be ordered against
        // messages from other classes. Both happen before the base call, so whatever the base logs
        // comes after the probe line.
        qInfo("probe: engine start");
        steps << QStringLiteral("engine");
        engineUserId = userId;
        engineInfo = info;
        recordIdAtEngineStart = Singleton<StudentCurrentUser>::instance()->getUserId();
        StudentLoginController::startLiveEngine(userId, info);
    }

    // The "probe: devices" line is where successRunsItsStepsInOrder() starts its search through
    // the log, so it must be written before the base class goes on.
    void loadDevices() override
    {
        qInfo("probe: devices");
        steps << QStringLiteral("devices");
        StudentLoginController::loadDevices();
    }
};

LoginController::Form demoForm(bool remember, bool autoLogin = false)
{
    LoginController::Form form;
    form.account = QStringLiteral(" ") + StandInApi::demoStudent().username + QStringLiteral(" ");
    form.password = StandInApi::demoStudent().password;
    form.rememberPassword = remember;
    form.autoLogin = autoLogin;
    return form;
}

// The raw saved text, not parsed. It is empty when nothing was saved, because init() stores an
// empty string before each test.
QString storedForm()
{
    return SettingsUtil::value(LOGIN_INFO_KEY, QString()).toString();
}

// Index of the first line at or after `from` containing `text`, or -1.
int lineIndex(const QStringList& lines, const QString& text, int from)
{
    for (int i = qMax(0, from); i < lines.size(); ++i) {
        if (lines.at(i).contains(text))
            return i;
    }
    return -1;
}

} // namespace

class TestLogin : public QObject
{
    Q_OBJECT
    StandInApi m_api;

private slots:
    void initTestCase()
    {
        // The student's texts, API path and record are expected below, so a build for the other
        // role stops here.
        QCOMPARE(isStudentApp(), 1);
        // The live engine runs on its virtual devices.
        qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
        // The folders are reset before the client is started, so nothing saved by an earlier run
        // is picked up.
        QVERIFY(TestSupport::resetUserFolders());
        QVERIFY(StandInClient::start(m_api));
    }

    void init()
    {
        m_api.clearFailures();
        m_api.clearCalls();
        // An empty saved form and an empty user record are the known start that later checks rely
        // on: a form or an id found after a login must come from that login.
        SettingsUtil::setValue(LOGIN_INFO_KEY, QString());
        Singleton<StudentCurrentUser>::instance()->setLoginData(StudentLoginDataEntity());
    }

    // After the server accepts the login: the user record, the live engine with the user's
    // live-service record, the device lists, the MQTT client made again, "login/info", the hub's
    // login-ok signal and last the window's turn to open the lobby.
    void successRunsItsStepsInOrder()
    {
        ProbeController controller;
        // The spies and connections are made before login(), so no signal of this login can be
        // missed.
        QSignalSpy started(&controller, &LoginController::signal_loginStarted);
        QSignalSpy failed(&controller, &LoginController::signal_loginFailed);
        QStringList order;
        QString formAtHub;
        // The hub outlives this test while the lambda refers to local variables, so the connection
        // is kept and cut again once the login is through.
        const QMetaObject::Connection hub
            = connect(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_on_login_ok, this, [&] {
                  order << QStringLiteral("hub");
                  // Reads the saved form at the moment the hub signals, which shows that it was
                  // written before the signal and not merely by the end.
                  formAtHub = storedForm();
              });
        connect(&controller, &LoginController::signal_loginFinished, this, [&] { order << "finished"; });
        connect(&controller, &LoginController::signal_loginSucceeded, this, [&] { order << "lobby"; });

        MessageCapture capture;
        // login() returns an error text when the form is rejected, and an empty one when the
        // request is on its way.
        QVERIFY(controller.login(demoForm(true)).isEmpty());
        // "lobby" is the last step, so once it is there the earlier ones can be checked without
        // further waits.
        QTRY_VERIFY_WITH_TIMEOUT(order.contains("lobby"), 10000);
        disconnect(hub);

        QCOMPARE(started.count(), 1);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(controller.steps, (QStringList {"engine", "devices"}));
        QCOMPARE(order, (QStringList {"finished", "hub", "lobby"}));
        QVERIFY(!controller.isWaiting());

        // The record was stored before the engine started, and the engine got the user's record.
        QCOMPARE(controller.recordIdAtEngineStart, StandInApi::demoStudent().id);
        QCOMPARE(controller.engineUserId, StandInApi::demoStudent().id);
        QCOMPARE(controller.engineInfo.identifier, StandInApi::demoStudent().id);
        QCOMPARE(controller.engineInfo.tx_sig, "dummy-tx-sig-" + StandInApi::demoStudent().id);
        QCOMPARE(Singleton<StudentCurrentUser>::instance()->getLoginData().nickname,
            StandInApi::demoStudent().nickname);
        QCOMPARE(
            Singleton<StudentCurrentUser>::instance()->getTencentInfo().tx_sig, controller.engineInfo.tx_sig);

        // Devices, then the MQTT client made again for the user, then the saved form, then the hub.
        const QStringList lines = capture.messages();
        // The search starts at the devices step, and each later text must be found on a line after
        // the previous one. The strings have to match the log messages letter for letter, so
        // rewording a message breaks this check.
        int at = lineIndex(lines, QStringLiteral("probe: devices"), 0);
        QVERIFY(at >= 0);
        for (const QString& next :
            {QStringLiteral("destory mqtt client!"), QStringLiteral("init mqtt client, clientId:"),
                QStringLiteral("writeLoginInfo"), QStringLiteral("signalOnLoginOk")}) {
            const int found = lineIndex(lines, next, at + 1);
            // One comparison covers both cases: a missing text gives -1, which is never above at,
            // and an earlier line is not searched at all.
            QVERIFY2(found > at, qPrintable("out of order or missing: " + next));
            at = found;
        }
        // The first client made during the login must already carry the user's id.
        QVERIFY(lines.at(lineIndex(lines, QStringLiteral("init mqtt client, clientId:"), 0))
                    .contains(StandInApi::demoStudent().id));
        QVERIFY(!formAtHub.isEmpty());

        // The request carried the trimmed account and the password's MD5 text.
        const StandInApi::Call call = m_api.lastCallTo(QStringLiteral("/PcStudents/login"));
        // demoForm() put spaces around the account, so equality here proves the trimming.
        QCOMPARE(call.request.formValue("username"), StandInApi::demoStudent().username);
        QCOMPARE(call.request.formValue("password"), HashUtil::md5Hex(StandInApi::demoStudent().password));

        // Neither the password nor the live-service signature reached a log line.
        for (const QString& line : lines) {
            QVERIFY2(!line.contains(StandInApi::demoStudent().password), qPrintable(line));
            QVERIFY2(!line.contains(controller.engineInfo.tx_sig), qPrintable(line));
        }
    }

    void savedFormKeepsThePasswordProtected_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::addColumn<bool>("autoLogin");
        QTest::newRow("remembered, auto login") << true << true;
        QTest::newRow("not remembered") << false << false;
    }

    // The saved form holds the account and the choices; the password only while "Remember me" is
    // checked, and then neither in clear text nor as its bare hash anywhere in the settings file.
    void savedFormKeepsThePasswordProtected()
    {
        QFETCH(bool, remember);
        QFETCH(bool, autoLogin);
        ProbeController controller;
        QSignalSpy succeeded(&controller, &LoginController::signal_loginSucceeded);
        QVERIFY(controller.login(demoForm(remember, autoLogin)).isEmpty());
        // The form is saved before this signal, as the order test shows, so it can be read right
        // after it.
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, 10000);

        LoginInfo saved;
        QVERIFY(LoginInfoStore::read(saved));
        QCOMPARE(saved.username, StandInApi::demoStudent().username);
        // read() must give back the clear password, so the protection has to be reversible; a
        // stored hash would not do.
        QCOMPARE(saved.password, remember ? StandInApi::demoStudent().password : QString());
        QCOMPARE(saved.shouldRememberPassword, remember ? 1 : 0);
        QCOMPARE(saved.shouldAutoLogin, autoLogin ? 1 : 0);
        QVERIFY(saved.avatarUrl.endsWith("/files/avatar/" + StandInApi::demoStudent().id + ".png"));

        QFile file(SettingsUtil::storeFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Finding the account name proves that this is the right file and that the data has
        // reached the disk. Without it the checks below would also pass on an empty file.
        QVERIFY(bytes.contains(StandInApi::demoStudent().username.toUtf8()));
        const QByteArray password = StandInApi::demoStudent().password.toUtf8();
        // Looks for the clear text, its Base64 form and its MD5, SHA-1 and SHA-256 hex digests.
        // This applies to the row without "remember" too, where no trace of the password should be
        // stored.
        for (const QByteArray& form :
            {password, password.toBase64(), HashUtil::md5Hex(QString::fromUtf8(password)).toUtf8(),
                QCryptographicHash::hash(password, QCryptographicHash::Sha1).toHex(),
                QCryptographicHash::hash(password, QCryptographicHash::Sha256).toHex()})
            QVERIFY2(!bytes.contains(form), "the settings file holds the password in a readable form");
    }

    void failureShowsItsText_data()
    {
        QTest::addColumn<QString>("failure"); // "" none, "refuse", "notjson", "closed" (no server)
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("text");
        const QString demo = StandInApi::demoStudent().password;
        QTest::newRow("wrong password") << "" << 0 << "wrong"
                                        << "密码错误";
        // 10002 has no text of its own, so the general text is used with the code put in brackets.
        QTest::newRow("refused with another code")
            << "refuse" << 10002 << demo << "登陆失败，请检查网络！错误码[10002]";
        QTest::newRow("404") << "refuse" << 404 << demo << "手机号不存在，请检查手机号";
        QTest::newRow("410") << "refuse" << 410 << demo << "密码错误";
        QTest::newRow("500") << "refuse" << 500 << demo << "认证失败";
        QTest::newRow("501") << "refuse" << 501 << demo << "配置失败";
        QTest::newRow("reply not JSON") << "notjson" << 0 << demo << "服务器返回值错误";
        // The code says success but no user record comes with it, so it must count as a bad reply,
        // with the same text as one that is not JSON.
        QTest::newRow("accepted without a record") << "refuse" << 200 << demo << "服务器返回值错误";
        QTest::newRow("connection refused")
            << "closed" << 0 << demo << "登陆失败，请检查网络！连接被拒绝.错误码[-1]";
    }

    // A failed login reports its text once, gives the form back, and changes nothing of the process.
    void failureShowsItsText()
    {
        QFETCH(QString, failure);
        QFETCH(int, code);
        QFETCH(QString, password);
        QFETCH(QString, text);
        if (failure == "refuse")
            m_api.setFailure(
                QStringLiteral("/PcStudents/login"), StandInApi::Failure::Refuse, code, "refused");
        else if (failure == "notjson")
            m_api.setFailure(QStringLiteral("/PcStudents/login"), StandInApi::Failure::NotJson);

        ProbeController controller;
        if (failure == "closed") {
            // Listening for a moment yields a free port; after close() nothing answers on it and
            // the connection is refused. The port is read before close(), since a closed server
            // reports 0.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            controller.url
                = QStringLiteral("http://127.0.0.1:%1/new/NV1/PcStudents/login").arg(closed.serverPort());
            closed.close();
            controller.timeoutMs = 5000;
        }
        QSignalSpy failed(&controller, &LoginController::signal_loginFailed);
        QSignalSpy finished(&controller, &LoginController::signal_loginFinished);
        QSignalSpy succeeded(&controller, &LoginController::signal_loginSucceeded);
        MessageCapture capture;
        // "Remember" is on, so an empty saved form at the end is due to the failure and not to the
        // user's choice.
        LoginController::Form form = demoForm(true);
        form.password = password;
        // The form itself is acceptable, so login() returns no text; the error comes later through
        // the signal.
        QVERIFY(controller.login(form).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        // Checked as soon as the finish is seen, so the failure text must have been signalled by
        // then.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), text);
        QCOMPARE(succeeded.count(), 0);
        // Neither the engine nor the devices may be touched by a failed login, and the checks
        // below ask the same of the MQTT client and the saved form.
        QVERIFY(controller.steps.isEmpty());
        QVERIFY(!capture.contains(QStringLiteral("init mqtt client")));
        QVERIFY(storedForm().isEmpty());
        QVERIFY(!controller.isWaiting());
    }

    // A time-out is a failure with its text followed by an abort; the abort adds no second text.
    void timeoutShowsItsTextOnce()
    {
        m_api.setFailure(QStringLiteral("/PcStudents/login"), StandInApi::Failure::NeverAnswer);
        ProbeController controller;
        // This is the API's own address. It is set explicitly because timeoutMs counts only when
        // url is filled, and the test needs 300 ms instead of the normal limit.
        controller.url = BaseApis::getApiUrl(QStringLiteral("/PcStudents/login"));
        controller.timeoutMs = 300;
        QSignalSpy failed(&controller, &LoginController::signal_loginFailed);
        QSignalSpy finished(&controller, &LoginController::signal_loginFinished);
        QVERIFY(controller.login(demoForm(true)).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 5000); // the failure, then the abort
        // Two finishes but one failure: the abort gives the form back a second time without
        // reporting an error.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(
            failed.first().first().toString(), QStringLiteral("登陆失败，请检查网络！连接超时.错误码[-4]"));
    }

    void cancelGivesTheFormBackWithoutText()
    {
        m_api.setFailure(QStringLiteral("/PcStudents/login"), StandInApi::Failure::NeverAnswer);
        ProbeController controller;
        QSignalSpy started(&controller, &LoginController::signal_loginStarted);
        QSignalSpy failed(&controller, &LoginController::signal_loginFailed);
        QSignalSpy finished(&controller, &LoginController::signal_loginFinished);
        QVERIFY(controller.login(demoForm(false)).isEmpty());
        QTRY_COMPARE(started.count(), 1);
        QVERIFY(controller.isWaiting());
        controller.cancel();
        // Cancelling must finish the login like a reply does, or the form would stay locked, but
        // the user asked for it and gets no error text.
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(failed.count(), 0);
        QVERIFY(!controller.isWaiting());
    }

    void inputIsCheckedBeforeSending_data()
    {
        QTest::addColumn<bool>("teacher");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("text");
        // The student rows use blanks where the teacher rows use empty strings: for the student,
        // an input of nothing but spaces counts as missing.
        QTest::newRow("student, no account") << false << "   "
                                             << "pw"
                                             << "手机号码为空";
        QTest::newRow("student, no password") << false << "138"
                                              << "  "
                                              << "密码为空";
        QTest::newRow("teacher, no account") << true << ""
                                             << "pw"
                                             << "empty email";
        QTest::newRow("teacher, no password") << true << "t@x.org"
                                              << ""
                                              << "empty password";
    }

    void inputIsCheckedBeforeSending()
    {
        QFETCH(bool, teacher);
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, text);
        std::unique_ptr<LoginController> controller;
        if (teacher)
            controller = std::make_unique<TeacherLoginController>();
        else
            controller = std::make_unique<StudentLoginController>();
        LoginController::Form form;
        form.account = account;
        form.password = password;
        // The text is the return value of login() itself, so it is known at once and without a
        // signal.
        QCOMPARE(controller->login(form), text);
        // A request in progress would be held by a child of the controller, so finding no such
        // child means that none was begun.
        QVERIFY(!controller->findChild<EntityNetworkReplyHolder*>());
        QTest::qWait(50);
        // A request an earlier test cancelled may still reach the stand-in now; none may carry this
        // form's account.
        const QList<StandInApi::Call> calls = m_api.callsTo(QStringLiteral("/PcStudents/login"));
        for (const StandInApi::Call& call : calls) {
            const QString sent = call.request.formValue(QStringLiteral("username"));
            // Both spellings are compared because the controller trims the account before sending:
            // "   " would arrive as an empty string.
            QVERIFY2(sent != account && sent != account.trimmed(), qPrintable(sent));
        }
    }

    void errorTextByCode_data()
    {
        QTest::addColumn<bool>("teacher");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // Codes with a text of their own show it without the number; the others get the general
        // text with the code at the end.
        QTest::newRow("student 404") << false << 404 << "手机号不存在，请检查手机号";
        QTest::newRow("student 410") << false << 410 << "密码错误";
        QTest::newRow("student 500") << false << 500 << "认证失败";
        QTest::newRow("student 501") << false << 501 << "配置失败";
        QTest::newRow("student -333") << false << -333 << "服务器返回值错误";
        // Negative codes of this kind are Qt's network errors with the sign turned:
        // ConnectionRefusedError is 1, TimeoutError 4 and UnknownNetworkError 99. The first two
        // have a Chinese wording for the student, the third shows Qt's name, and the teacher's
        // texts use Qt's names as well.
        QTest::newRow("student refused") << false << -1 << "登陆失败，请检查网络！连接被拒绝.错误码[-1]";
        QTest::newRow("student time-out") << false << -4 << "登陆失败，请检查网络！连接超时.错误码[-4]";
        QTest::newRow("student other network error")
            << false << -99 << "登陆失败，请检查网络！UnknownNetworkError.错误码[-99]";
        // A positive code comes from the server and not from the network, so no error name stands
        // before the number.
        QTest::newRow("student server code") << false << 10002 << "登陆失败，请检查网络！错误码[10002]";
        QTest::newRow("teacher 404") << true << 404 << "user not exist";
        QTest::newRow("teacher 410") << true << 410 << "wrong password";
        // The space at the start is part of the text and is compared too.
        QTest::newRow("teacher 500") << true << 500 << " Get Agora certification failure";
        QTest::newRow("teacher 501") << true << 501 << "Get Agora config failure";
        QTest::newRow("teacher -333") << true << -333 << "wrong server response";
        QTest::newRow("teacher refused")
            << true << -1 << "login failed!please check your network!ConnectionRefusedError.[-1]";
        QTest::newRow("teacher time-out")
            << true << -4 << "login failed!please check your network!TimeoutError.[-4]";
        QTest::newRow("teacher server code")
            << true << 10002 << "login failed!please check your network![10002]";
    }

    void errorTextByCode()
    {
        QFETCH(bool, teacher);
        QFETCH(int, code);
        QFETCH(QString, text);
        std::unique_ptr<LoginController> controller;
        if (teacher)
            controller = std::make_unique<TeacherLoginController>();
        else
            controller = std::make_unique<StudentLoginController>();
        // The text is asked for directly, with no request involved. The entity's own message,
        // "failed", appears in none of the expected texts: the code alone decides.
        QCOMPARE(controller->loginErrorText(BaseEntity(code, QStringLiteral("failed"))), text);
    }

    void automaticLogin_data()
    {
        QTest::addColumn<bool>("allowed"); // false after a log-out and for a supervision launch
        QTest::addColumn<int>("savedAutoLogin");
        QTest::addColumn<bool>("restarted");
        QTest::addColumn<int>("expected");
        // The enum values are cast to int so that the table and QCOMPARE can work with a plain
        // type.
        const int none = int(LoginController::AutoLogin::None);
        const int chosen = int(LoginController::AutoLogin::Chosen);
        const int restart = int(LoginController::AutoLogin::Restart);
        QTest::newRow("saved choice") << true << 1 << false << chosen;
        // The saved value is an int and not a bool, so 2 must count as chosen just like 1.
        QTest::newRow("saved choice, any non-zero value") << true << 2 << false << chosen;
        QTest::newRow("not chosen") << true << 0 << false << none;
        QTest::newRow("after a log-out the saved choice is ignored") << false << 1 << false << none;
        QTest::newRow("restart without the choice") << true << 0 << true << restart;
        // A restart logs in again even where the saved choice may not be used, so it does not
        // depend on "allowed".
        QTest::newRow("restart after a supervision launch") << false << 0 << true << restart;
        // When both reasons apply, the saved choice wins over the restart.
        QTest::newRow("restart with the choice") << true << 1 << true << chosen;
    }

    void automaticLogin()
    {
        QFETCH(bool, allowed);
        QFETCH(int, savedAutoLogin);
        QFETCH(bool, restarted);
        QFETCH(int, expected);
        LoginInfo saved;
        // Just this field is set, so the result must follow from it and the two flags, with no
        // account or password filled in.
        saved.shouldAutoLogin = savedAutoLogin;
        QCOMPARE(int(LoginController::autoLoginFor(allowed, saved, restarted)), expected);
    }
};

// Runs the test slots with an application object and its event loop, which the timers, sockets and
// queued signals above need. The .moc file is included because the class with Q_OBJECT is defined
// in this .cpp.
QTEST_MAIN(TestLogin)
#include "test_login.moc"
