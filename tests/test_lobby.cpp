// The lobby window's base: the close rule, the reactions that end the event loop with the restart
// code, the server's refresh request, and log-out back to a login window.

#include "biz/im/agora/agoraimsdk.h"
#include "live/kxany.h"
#include "live/zoliveutils.h"
#include "mgr/appcontext.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "mgr/studentapplication.h"
#include "mgr/studentcurrentuser.h"
#include "mgr/zodevicemgr.h"
#include "role/buildrole.h"
#include "session/login/logincontroller.h"
#include "standin-server/standinapi.h"
#include "support/messagecapture.h"
#include "support/standinclient.h"
#include "support/testsupport.h"
#include "support/verifiedsender.h"
#include "utility/constants.h"
#include "utility/pathutil.h"
#include "utility/settingsutil.h"
#include "utility/widget/basemainwidget.h"
#include "utility/widget/widgetquit.h"
#include "widget/firstrundevicetest.h"
#include "widget/lobbyshell.h"
#include "widget/login/logininfo.h"
#include "widget/login/studentloginwidget.h"
#include "widget/student/coursemainwidget.h"
#include "widget/windownavigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

// Answers every modal message box that opens while it exists, noting its text; `onBox` runs first,
// while the box is still open.
class BoxAnswerer : public QObject
{
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok)
        : m_answer(answer)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || m_answered.contains(box))
                return;
            m_answered << box;
            texts << box->text();
            if (onBox)
                onBox();
            if (QAbstractButton* button = box->button(m_answer))
                button->click();
            else
                box->done(m_answer);
        });
        m_timer.start(10);
    }

    QStringList texts;
    std::function<void()> onBox;

private:
    QTimer m_timer;
    QMessageBox::StandardButton m_answer;
    QList<QPointer<QMessageBox>> m_answered;
};

// Runs the application's event loop until something ends it, at most `limitMs` (then it ends with
// -1), after `start` has run inside it. Returns the loop's exit code.
int runLoop(const std::function<void()>& start, int limitMs = 5000)
{
    QTimer::singleShot(0, qApp, start);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, qApp, [] { QCoreApplication::exit(-1); });
    limit.start(limitMs);
    return QApplication::exec();
}

RefreshApp refresh(int type, const QString& uid)
{
    RefreshApp data;
    data.classid = QStringLiteral("9001");
    data.type = type;
    data.uid = uid;
    data.alertMsg = QStringLiteral("please restart");
    return data;
}

// A refresh request as the operator's server sends it (or, with sender, as another member does).
void sendRefresh(int type, const QString& uid, const QString& sender = QStringLiteral("server"))
{
    const ImMsgInfo info = TestSupport::verifiedSender(sender);
    emit Singleton<SendAndReceiveMsg>::instance()->signal_receiveRefreshApp(info, refresh(type, uid));
}

const QString kMe = StandInApi::demoStudent().id;

} // namespace

class TestLobby : public QObject
{
    Q_OBJECT
    StandInApi m_api;
    // The student program's windows and the moves between them (its managers are not started).
    StudentApplication m_application;
    QPointer<CourseMainWidget> m_lobby;
    int m_lobbiesOpened = 0;

    // The lobby as a login opens it.
    CourseMainWidget* openLobby()
    {
        ++m_lobbiesOpened;
        m_lobby = qobject_cast<CourseMainWidget*>(m_application.navigator().showLobby());
        return m_lobby;
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(isStudentApp(), 1);
        QVERIFY(TestSupport::resetUserFolders());
        // No notice pops up over these lobbies: the boxes answered here are the modal windows.
        m_api.setNotices({});
        QVERIFY(StandInClient::start(m_api, StandInApi::demoStudent()));
        StudentLoginDataEntity me;
        me.id = kMe;
        me.nickname = StandInApi::demoStudent().nickname;
        Singleton<StudentCurrentUser>::instance()->setLoginData(me);
    }

    void init()
    {
        // The first-run device test has tests of its own below; elsewhere each lobby opens at once.
        ZoDeviceMgr::instance()->setDeviceConfig(QStringLiteral("hasDeviceChecked"), QStringLiteral("1"));
        Singleton<AppContext>::instance()->setIsInClass(false);
        SettingsUtil::setValue(QUIT_INFO_KEY, QString());
    }

    void cleanup()
    {
        delete m_lobby.data();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<baseloginwidget*>(window))
                delete window;
        }
    }

    void closeButtonRule_data()
    {
        QTest::addColumn<int>("remember");
        QTest::addColumn<int>("quit");
        QTest::addColumn<int>("action");
        const int ask = int(LobbyShell::CloseButtonAction::AskQuitDialog);
        const int quit = int(LobbyShell::CloseButtonAction::Quit);
        const int minimise = int(LobbyShell::CloseButtonAction::Minimise);
        QTest::newRow("nothing remembered") << 0 << 0 << ask;
        QTest::newRow("quit chosen, not remembered") << 0 << 1 << ask;
        QTest::newRow("unknown remember value asks") << 2 << 1 << ask;
        QTest::newRow("remembered quit") << 1 << 1 << quit;
        QTest::newRow("remembered minimise") << 1 << 0 << minimise;
        QTest::newRow("remembered, unknown quit value minimises") << 1 << 5 << minimise;
    }

    void closeButtonRule()
    {
        QFETCH(int, remember);
        QFETCH(int, quit);
        QFETCH(int, action);
        QCOMPARE(int(LobbyShell::closeButtonAction(remember, quit)), action);
    }

    // A close of the lobby is refused (the window minimised) only while the tray icon shows it.
    void closeEventRule()
    {
        QVERIFY(!LobbyShell::acceptsClose(true));
        QVERIFY(LobbyShell::acceptsClose(false));

        // Here there is no system tray: the lobby has no tray icon and a close deletes it.
        CourseMainWidget* lobby = openLobby();
        QVERIFY(!lobby->trayIcon());
        QCOMPARE(lobby->trayMenu()->actions().size(), 5); // four entries and a separator
        QSignalSpy closed(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_mainAppClosed);
        QVERIFY(lobby->close());
        QCOMPARE(closed.count(), 1);
        QTRY_VERIFY(m_lobby.isNull());
    }

    // Nothing remembered: the close button asks with the quit dialog. Remembering "minimise" there
    // stores the choice and the lobby reads it back. Without a tray (as here) "minimise" goes to the
    // task bar: the lobby stays open, minimised, and the program keeps running (no last window
    // closes), whether the dialog asked or the remembered choice answered.
    void closeButtonAsksUntilAChoiceIsRemembered()
    {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
        CourseMainWidget* lobby = openLobby();
        QCOMPARE(lobby->quitRemember(), 0);
        lobby->onCloseButtonClicked();
        WidgetQuit* dialog = lobby->quitDialog();
        QVERIFY(dialog->isVisible());
        dialog->findChild<QCheckBox*>("checkBox")->setChecked(true);
        dialog->findChild<QRadioButton*>("radioButton")->setChecked(true); // minimise to the tray
        dialog->findChild<QAbstractButton*>("pushButton")->click();
        QCOMPARE(
            SettingsUtil::value(QUIT_INFO_KEY).toString(), QStringLiteral("{\"quit\":0,\"remember\":1}"));
        QVERIFY(!dialog->isVisible());
        QTRY_VERIFY(lobby->isMinimized());
        QTest::qWait(50); // a deferred delete of a closed lobby would come now
        QVERIFY(!m_lobby.isNull());
        QVERIFY(lobby->isVisible());
        QCOMPARE(lastClosed.count(), 0);
        delete lobby;

        lobby = openLobby();
        QCOMPARE(lobby->quitRemember(), 1);
        QCOMPARE(lobby->quitChoice(), 0);
        lobby->onCloseButtonClicked();
        QVERIFY(!lobby->quitDialog()->isVisible());
        QTRY_VERIFY(lobby->isMinimized());
        QTest::qWait(50);
        QVERIFY(!m_lobby.isNull());
        QCOMPARE(lastClosed.count(), 0);
    }

    void closeButtonQuitsWhenQuitIsRemembered()
    {
        SettingsUtil::setValue(QUIT_INFO_KEY, QStringLiteral("{\"quit\":1,\"remember\":1}"));
        CourseMainWidget* lobby = openLobby();
        QCOMPARE(runLoop([lobby] { lobby->onCloseButtonClicked(); }), 0);
        QVERIFY(!m_lobby.isNull());
        QVERIFY(!lobby->quitDialog()->isVisible());
    }

    // With a lesson open the minimising close asks first; No keeps the lobby as it is.
    void closingDuringALessonAsksFirst()
    {
        SettingsUtil::setValue(QUIT_INFO_KEY, QStringLiteral("{\"quit\":0,\"remember\":1}"));
        Singleton<AppContext>::instance()->setIsInClass(true);
        CourseMainWidget* lobby = openLobby();
        {
            BoxAnswerer answerer(QMessageBox::No);
            QTimer::singleShot(0, lobby, [lobby] { lobby->onCloseButtonClicked(); });
            QTRY_COMPARE(answerer.texts.size(), 1);
            QCOMPARE(answerer.texts.first(), QStringLiteral("正在上课，确定要退出吗？"));
        }
        QTest::qWait(20);
        QVERIFY(!m_lobby.isNull());
        QVERIFY(!lobby->isMinimized());
        BoxAnswerer answerer(QMessageBox::Yes);
        QTimer::singleShot(0, lobby, [lobby] { lobby->onCloseButtonClicked(); });
        QTRY_VERIFY(lobby->isMinimized()); // no tray here: to the task bar
        QVERIFY(!m_lobby.isNull());
    }

    void firstRunDeviceTestIsDue_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("due");
        QTest::newRow("missing") << false << "" << true;
        QTest::newRow("empty") << true << "" << true;
        QTest::newRow("0") << true << "0" << true;
        QTest::newRow("not a number") << true << "yes" << true;
        QTest::newRow("2") << true << "2" << true;
        QTest::newRow("1: done") << true << "1" << false;
    }

    void firstRunDeviceTestIsDue()
    {
        QFETCH(bool, present);
        QFETCH(QString, value);
        QFETCH(bool, due);
        QSettings(PathUtil::getDeviceIniPath(), QSettings::IniFormat)
            .remove(QStringLiteral("hasDeviceChecked"));
        if (present)
            ZoDeviceMgr::instance()->setDeviceConfig(QStringLiteral("hasDeviceChecked"), value);
        QCOMPARE(FirstRunDeviceTest::isNeeded(), due);
    }

    // The test waits until its window has closed, then notes that the test was done.
    void firstRunDeviceTestWaitsForItsWindow()
    {
        ZoDeviceMgr::instance()->setDeviceConfig(QStringLiteral("hasDeviceChecked"), QStringLiteral("0"));
        QPointer<BaseMainWidget> window(new BaseMainWidget(nullptr));
        bool closedBeforeReturn = false;
        QTimer::singleShot(50, window, [&] {
            QVERIFY(FirstRunDeviceTest::isNeeded()); // not noted while the window is open
            QVERIFY(window->isVisible());
            QVERIFY(window->isModal());
            closedBeforeReturn = window->close();
        });
        FirstRunDeviceTest::run(window);
        QVERIFY(closedBeforeReturn);
        QCOMPARE(ZoDeviceMgr::instance()->getDeviceConfig(QStringLiteral("hasDeviceChecked")),
            QStringLiteral("1"));
        QVERIFY(!FirstRunDeviceTest::isNeeded());
        QTRY_VERIFY(window.isNull()); // deleted on close
    }

    // Each lobby reports the login once, as the usage event "user/login" = "1".
    void reportsTheLogin()
    {
        openLobby();
        QTRY_COMPARE(m_api.loggedEvents().size(), m_lobbiesOpened);
        const QJsonObject event = m_api.loggedEvents().last().first().toObject();
        QCOMPARE(event.value("key").toString(), QStringLiteral("user/login"));
        QCOMPARE(event.value("value").toString(), QStringLiteral("1"));
        QVERIFY(event.value("type").toString().startsWith(QStringLiteral("win/student/")));
    }

    void forcedExitEndsTheLoopWithTheRestartCode_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("text");
        const QString anotherDevice = QStringLiteral("您的账号已在其他设备上登录。");
        QTest::newRow("signalling login taken over") << "kicked" << anotherDevice;
        QTest::newRow("live engine: forced offline") << "ZOLIVE_USER_FORCE_OFFLINE" << anotherDevice;
        QTest::newRow("live engine failed to start") << "ZOLIVE_ENGIN_INIT_FAIL"
                                                     << "engine start failed: no audio";
        QTest::newRow("live engine lost the network") << "ZOLIVE_USER_NETWORK_DISCONNECT"
                                                      << "network disconnected!";
    }

    // Each cause shows one box over the lobby and, once it is closed, ends the loop with 773; a second
    // cause while the first box is open adds nothing.
    void forcedExitEndsTheLoopWithTheRestartCode()
    {
        QFETCH(QString, cause);
        QFETCH(QString, text);
        openLobby();
        const auto raise = [cause] {
            if (cause == "kicked")
                emit Singleton<AgoraIMSdk>::instance()->signal_onKicked();
            else if (cause == "ZOLIVE_ENGIN_INIT_FAIL")
                ZoLiveUtils::instance()->dispatchEvent(
                    cause, KxAny(QStringLiteral("engine start failed: no audio")));
            else
                ZoLiveUtils::instance()->dispatchEvent(cause, KxAny(QString()));
        };
        BoxAnswerer answerer;
        answerer.onBox
            = [] { ZoLiveUtils::instance()->dispatchEvent("ZOLIVE_USER_NETWORK_DISCONNECT", KxAny()); };
        QCOMPARE(runLoop(raise), LobbyShell::kRestartExitCode);
        QCOMPARE(answerer.texts, QStringList {text});
    }

    // The server's restart request for this user acts after the delay: every window closes and the
    // loop ends with 773.
    void refreshRestartForThisUser()
    {
        CourseMainWidget* lobby = openLobby();
        lobby->shell()->setRefreshDelayMs(50);
        MessageCapture capture;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(
            runLoop([] { sendRefresh(LobbyShell::kRefreshRestart, kMe); }), LobbyShell::kRestartExitCode);
        QVERIFY(clock.elapsed() >= 50);
        QVERIFY(capture.contains(QStringLiteral("<AppRestart> slot_restartApp")));
        QTRY_VERIFY(m_lobby.isNull()); // closed by the restart, deleted on close
    }

    // A refresh for another user, or one that neither the server nor the lesson's teacher sent, does
    // nothing.
    void refreshForAnotherUserDoesNothing()
    {
        CourseMainWidget* lobby = openLobby();
        lobby->shell()->setRefreshDelayMs(20);
        QSignalSpy reEnter(
            Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_logoutMqttToReEnterClassroom);
        const int code = runLoop(
            [] {
                sendRefresh(LobbyShell::kRefreshRestart, QStringLiteral("10002"));
                sendRefresh(LobbyShell::kRefreshReEnter, QStringLiteral("10002"));
                // Addressed to this user, but from another student: not obeyed.
                sendRefresh(LobbyShell::kRefreshRestart, kMe, QStringLiteral("10002"));
                sendRefresh(LobbyShell::kRefreshReEnter, kMe, QString());
            },
            300);
        QCOMPARE(code, -1); // only the test's own limit ended the loop
        QCOMPARE(reEnter.count(), 0);
        QVERIFY(lobby->isVisible());
    }

    // Type 2 asks the classroom to log out of MQTT and enter again, after the delay; each request
    // schedules its own reaction; other types do nothing.
    void refreshReEnterForThisUser()
    {
        CourseMainWidget* lobby = openLobby();
        lobby->shell()->setRefreshDelayMs(30);
        QSignalSpy reEnter(
            Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_logoutMqttToReEnterClassroom);
        sendRefresh(LobbyShell::kRefreshReEnter, kMe);
        sendRefresh(LobbyShell::kRefreshReEnter, kMe);
        sendRefresh(7, kMe);
        QCOMPARE(reEnter.count(), 0);
        QTRY_COMPARE(reEnter.count(), 2);
        QTest::qWait(100);
        QCOMPARE(reEnter.count(), 2);
        QVERIFY(lobby->isVisible());
    }

    // A reaction scheduled by a lobby that is gone before the delay ends is dropped.
    void refreshDroppedWithTheLobby()
    {
        CourseMainWidget* lobby = openLobby();
        lobby->shell()->setRefreshDelayMs(30);
        QSignalSpy reEnter(
            Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_logoutMqttToReEnterClassroom);
        sendRefresh(LobbyShell::kRefreshReEnter, kMe);
        delete lobby;
        QTest::qWait(120);
        QCOMPARE(reEnter.count(), 0);
    }

    // While a lesson is open the log-out is refused and nothing changes.
    void logoutRefusedWhileALessonIsOpen()
    {
        CourseMainWidget* lobby = openLobby();
        Singleton<AppContext>::instance()->setIsInClass(true);
        BoxAnswerer answerer;
        QTimer::singleShot(0, lobby, [lobby] { lobby->logout(); });
        QTRY_COMPARE(answerer.texts,
            QStringList {BaseCourseMainWidget::tr("Please leave the classroom before you log out.")});
        QTest::qWait(20);
        QVERIFY(!m_lobby.isNull());
        QVERIFY(lobby->isVisible());
        for (QWidget* window : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<baseloginwidget*>(window));
    }

    // Without an open lesson the lobby gives way to a new login window, filled from the saved form,
    // which does not log in by itself even though "Auto login" was saved.
    void logoutOpensALoginWindowThatWaits()
    {
        LoginInfo saved;
        saved.username = StandInApi::demoStudent().username;
        saved.password = StandInApi::demoStudent().password;
        saved.shouldRememberPassword = 1;
        saved.shouldAutoLogin = 1;
        LoginInfoStore::write(saved);
        CourseMainWidget* lobby = openLobby();
        lobby->logout();
        QTRY_VERIFY(m_lobby.isNull());
        QVERIFY(!m_application.navigator().lobby());
        baseloginwidget* login = nullptr;
        int logins = 0;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<studentloginwidget*>(window)) {
                login = found;
                ++logins;
            }
        }
        QCOMPARE(logins, 1);
        QCOMPARE(m_application.navigator().loginWidget(), login);
        QVERIFY(login->isVisible());
        QVERIFY(login->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!login->shouldAutoLogin());
        QCOMPARE(login->account(), StandInApi::demoStudent().username);
        QVERIFY(!login->controller()->findChild<EntityNetworkReplyHolder*>());
    }
};

QTEST_MAIN(TestLobby)
#include "test_lobby.moc"
