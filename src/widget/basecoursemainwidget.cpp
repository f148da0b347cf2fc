/*
 * Runs the lobby's life from login to log-out or exit. The constructor wires the lesson entry,
 * runs the device test, builds the tray and finally enters a lesson left over from a restart.
 * Close requests pass through the remembered choice, then the check for an open lesson, and end in
 * closeEvent, where the tray icon's visibility decides between closing and minimising. Log-out
 * goes through the navigator, which needs closeForLogout to take this window down. The tray icon,
 * the navigator and the classroom window can each be null, so the methods test them before use.
 */
#include "widget/basecoursemainwidget.h"

#include "biz/httpapi/baseapis.h"
#include "biz/httpapi/entity/httpentity.h"
#include "biz/httpapi/entity/webentity.h"
#include "biz/httpapi/studentapis.h"
#include "biz/httpapi/teacherapis.h"
#include "biz/httpapi/webpageopener.h"
#include "mgr/appcontext.h"
#include "mgr/apprestart.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "mgr/upgrademgr.h"
#include "role/buildrole.h"
#include "utility/constants.h"
#include "utility/jsonutil.h"
#include "utility/settingsutil.h"
#include "utility/translatelanguage.h"
#include "utility/widget/messagebox.h"
#include "utility/widget/quitinfo.h"
#include "utility/widget/widgetquit.h"
#include "utility/widget/windowplacement.h"
#include "widget/classentrycontroller.h"
#include "widget/firstrundevicetest.h"
#include "widget/lobbyclassentry.h"
#include "widget/lobbyshell.h"
#include "widget/settingwidget.h"
#include "widget/widgetclassroom.h"
#include "widget/windownavigator.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QtDebug>
#include <memory>

BaseCourseMainWidget::BaseCourseMainWidget(WindowNavigator* navigator, QWidget* parent)
    : BaseMainWidget(parent)
    , m_navigator(navigator)
    , m_shell(new LobbyShell(this))
    , m_entryHost(std::make_unique<LobbyClassEntry>(this))
    , m_classEntry(new ClassEntryController(m_entryHost.get(), this))
{
    // Host and controller refer to each other: the controller gets the host in its constructor, so
    // the way back can be set only once both exist.
    m_entryHost->setController(m_classEntry);
    connect(m_shell, &LobbyShell::signal_fatal, this, &BaseCourseMainWidget::slot_fatal);
    LobbyShell::logLoginOkEvent();
    runFirstDeviceTest();
    createTray();
    readQuitInfo();
    m_quitDialog = new WidgetQuit(this);
    m_quitDialog->hide();
    connect(m_quitDialog, &WidgetQuit::quitInfoChange, this, &BaseCourseMainWidget::readQuitInfo);
    connect(m_quitDialog, &WidgetQuit::minToTray, this, &BaseCourseMainWidget::closeCourseMainWidget);
    // Comes last, since entering a lesson uses the entry controller and may show boxes over a
    // lobby that should be fully set up by then.
    enterRestartLesson();
}

BaseCourseMainWidget::~BaseCourseMainWidget()
{
    // The controller goes before the host it calls.
    delete m_classEntry;
    // classRoom() tests this pointer, so a call during the rest of the destruction gets null
    // instead of reaching the deleted controller.
    m_classEntry = nullptr;
    UpgradeMgr::instance()->clearPromptWidget(this);
    // Icon and menu have no parent, so they are deleted by hand. The icon goes first because it
    // uses the menu without owning it. Without a tray, or after closeForLogout, the icon is null
    // and the delete does nothing.
    delete m_trayIcon;
    delete m_trayMenu;
}

void BaseCourseMainWidget::createTray()
{
    m_minimizeAction = new QAction(tr("Mi&nimize"), this);
    connect(m_minimizeAction, &QAction::triggered, this, &QWidget::hide);
    m_restoreAction = new QAction(tr("&Restore"), this);
    connect(m_restoreAction, &QAction::triggered, this, &QWidget::showNormal);
    m_logoutTrayAction = new QAction(tr("Log &out"), this);
    connect(m_logoutTrayAction, &QAction::triggered, this, &BaseCourseMainWidget::logout);
    m_quitAction = new QAction(tr("&Quit"), this);
    connect(m_quitAction, &QAction::triggered, qApp, &QCoreApplication::quit);

    // The menu is built even where there is no system tray, so m_trayMenu is valid for
    // closeForLogout and trayMenu(); only m_trayIcon stays null then.
    m_trayMenu = new QMenu();
    m_trayMenu->addAction(m_minimizeAction);
    m_trayMenu->addAction(m_restoreAction);
    m_trayMenu->addAction(m_logoutTrayAction);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(m_quitAction);

    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        qInfo("no system tray: the lobby has no tray icon");
        return;
    }
    const bool student = isStudentApp() == 1;
    m_trayIcon = new QSystemTrayIcon();
    m_trayIcon->setIcon(QIcon(student ? QStringLiteral(":/image/background/logo_student.ico")
                                      : QStringLiteral(":/image/background/logo_teacher.ico")));
    m_trayIcon->setToolTip(student ? QStringLiteral("Norvale") : QStringLiteral("Norvale Teacher"));
    m_trayIcon->setContextMenu(m_trayMenu);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &BaseCourseMainWidget::iconActivated);
    m_trayIcon->setVisible(true);
}

void BaseCourseMainWidget::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick:
        // showNormal brings the lobby back both from hidden and from minimised.
        showNormal();
        break;
    default:
        qInfo("BaseCourseMainWidget::iconActivated");
        break;
    }
}

void BaseCourseMainWidget::initPersonalMenu()
{
    m_personalMenu = new QMenu(this);
    m_logoutAction = new QAction(tr("Log out"), this);
    connect(m_logoutAction, &QAction::triggered, this, &BaseCourseMainWidget::logout);
    m_personalMenu->addAction(m_logoutAction);
    m_personalMenu->setStyleSheet(QStringLiteral(
        "QMenu{background-color:#ffffff; border:1px solid #c8c8c8; font-size:14px; color:#666666;}"
        "QMenu::item{min-width:80px; height:42px; margin:0px; padding:0px 0px 0px 14px;}"
        "QMenu::item:selected{background-color:#dfdfdf; color:#666666;}"));
}

void BaseCourseMainWidget::readQuitInfo()
{
    QuitInfo info;
    // A missing entry leaves info at its defaults. A failed read resets it, so values filled in
    // before the failure are not taken over.
    if (SettingsUtil::value(QUIT_INFO_KEY, QString()).toString().isEmpty())
        qWarning("no jsonQuitInfo");
    else if (!QuitInfoStore::read(info))
        info = QuitInfo(); // unreadable: nothing remembered
    m_remember = info.remember;
    m_quit = info.quit;
}

bool BaseCourseMainWidget::isLessonOpen() const
{
    // The classroom window sets the flag when its lesson starts and clears it when it closes.
    const WidgetClassRoom* room = classRoom();
    // Either source is enough. The application-wide flag also counts when the lobby itself holds
    // no classroom window, so callers must not take a true result as proof that classRoom() is not
    // null.
    return (room && room->isInClass()) || Singleton<AppContext>::instance()->getIsInClass();
}

WidgetClassRoom* BaseCourseMainWidget::classRoom() const
{
    return m_classEntry ? m_classEntry->classRoom() : nullptr;
}

void BaseCourseMainWidget::joinClass(const QString& classId)
{
    m_classEntry->joinClass(classId);
}

WindowNavigator* BaseCourseMainWidget::navigator() const
{
    return m_navigator;
}

WidgetClassRoom* BaseCourseMainWidget::createClassRoom()
{
    // m_navigator is a QPointer, so this also catches a navigator that has been destroyed since
    // the lobby was made.
    if (!m_navigator) {
        qCritical("the lobby has no window navigator: no classroom window can be opened");
        return nullptr;
    }
    return m_navigator->createClassRoom();
}

void BaseCourseMainWidget::onCloseButtonClicked()
{
    // Works on the values last read by readQuitInfo, not on the settings themselves; that is why
    // the dialogs' quitInfoChange signals are connected to it.
    switch (LobbyShell::closeButtonAction(m_remember, m_quit)) {
    case LobbyShell::CloseButtonAction::AskQuitDialog:
        // Over the middle of the lobby.
        m_quitDialog->adjustSize();
        WindowPlacement::centre(m_quitDialog, this);
        m_quitDialog->show();
        m_quitDialog->raise();
        break;
    case LobbyShell::CloseButtonAction::Quit:
        QCoreApplication::quit();
        break;
    case LobbyShell::CloseButtonAction::Minimise:
        closeCourseMainWidget();
        break;
    }
}

void BaseCourseMainWidget::closeCourseMainWidget()
{
    // Asked before anything is hidden or closed, so answering no leaves both the lesson and the
    // lobby as they were.
    if (isLessonOpen()) {
        Translatelanguage* texts = Translatelanguage::instance();
        const QMessageBox::StandardButton answer = MessageBox::ask(this, QMessageBox::Warning,
            texts->getText(QStringLiteral("Norvale")), texts->getText(QStringLiteral("suretoleaveplatform")),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer != QMessageBox::Yes) {
            qInfo("clicked no, stay current window");
            return;
        }
        if (WidgetClassRoom* room = classRoom())
            room->close(); // the entry forgets it as it reports the exit
    }
    if (!m_trayIcon || !m_trayIcon->isVisible()) {
        // No tray to come back from: a close would end the program (its last window), so the
        // lobby goes to the task bar and the program keeps running.
        qInfo("no system tray: the lobby is minimised to the task bar");
        Singleton<SignalQueueMgr>::instance()->signalMainAppClosed(); // as the tray's close does
        showMinimized();
        return;
    }
    // The close runs through closeEvent, which sends signalMainAppClosed itself. Sending it here
    // as well would report the same close twice; the minimising branch above sends it because it
    // bypasses closeEvent.
    close();
}

void BaseCourseMainWidget::closeEvent(QCloseEvent* event)
{
    qInfo("BaseCourseMainWidget::closeEvent");
    // Sent before the decision below, so listeners hear of the request even when it ends in
    // minimising.
    Singleton<SignalQueueMgr>::instance()->signalMainAppClosed();
    if (!LobbyShell::acceptsClose(m_trayIcon && m_trayIcon->isVisible())) {
        showMinimized();
        // A close event is accepted by default; without ignore() the window would be hidden right
        // after being minimised.
        event->ignore();
        return;
    }
    BaseMainWidget::closeEvent(event);
}

void BaseCourseMainWidget::showEvent(QShowEvent* event)
{
    // Only the first show places the window. Later ones, such as a return from the tray, leave it
    // where the user moved it.
    if (!m_placed) {
        m_placed = true;
        WindowPlacement::centreOnScreen(this, nullptr);
    }
    BaseMainWidget::showEvent(event);
}

void BaseCourseMainWidget::logout()
{
    // Refused while the lobby holds a classroom window, even one that never started a lesson.
    if (!LobbyShell::logoutAllowed(isLessonOpen() || classRoom())) {
        MessageBox::open(this, QMessageBox::Information,
            Translatelanguage::instance()->getText(QStringLiteral("mirelo")),
            tr("Please leave the classroom before you log out."));
        return;
    }
    applicationLogout();
}

void BaseCourseMainWidget::applicationLogout()
{
    qInfo("application Logout...");
    if (!m_navigator) {
        qCritical("the lobby has no window navigator: no login window can replace it");
        return;
    }
    // Hands over this window itself, so that the navigator can have it closed through
    // closeForLogout once its replacement shows.
    m_navigator->logout(*this);
}

void BaseCourseMainWidget::closeForLogout()
{
    // Without its tray icon the lobby's close is not turned into minimising.
    if (m_trayIcon)
        m_trayIcon->hide();
    close();
    // The actions are children of this window, so clear() only takes them out of the menu. The
    // menu itself lives on until the destructor.
    m_trayMenu->clear();
    delete m_trayIcon;
    // Reset so that the destructor does not delete the icon a second time and the visibility
    // checks see no tray.
    m_trayIcon = nullptr;
    // Deletion waits for the event loop because the log-out can start from an action this window
    // owns, whose signal may still be running.
    deleteLater();
}

void BaseCourseMainWidget::getMemberCenterUrl()
{
    // Only the latest request counts: clicking twice quickly drops the first, so one page opens.
    // It is disconnected before the abort so that ending it cannot call back into this window.
    if (m_memberCenterRequest) {
        m_memberCenterRequest->disconnect(this);
        m_memberCenterRequest->abort();
    }
    m_memberCenterRequest = isStudentApp() == 1 ? Singleton<StudentApis>::instance()->getFastLandToken(this)
                                                : Singleton<TeacherApis>::instance()->getFastLandToken(this);
    // With this window as the context, the handler is dropped if the lobby is destroyed before the
    // reply arrives.
    connect(m_memberCenterRequest, &EntityNetworkReplyHolder::signal_onSuccess, this,
        [](const QString& response) {
            HttpEntity<WebUrlEntity> reply;
            if (!fromJson(response, reply)) {
                qCritical("fromJson to WebUrlEntity Failed");
                return;
            }
            // The address carries the token: it stays out of the log, and goes over plain http only
            // to an origin the configuration names.
            WebPageOpener::openSignedIn(BaseApis::getFastLoginUrl(reply.data.fastland_id, QString()),
                QStringLiteral("member centre"));
        });
}

void BaseCourseMainWidget::clearListWidget(QListWidget* list)
{
    // Raised for the whole loop, so code reacting to the list's changes can ask isClearingList()
    // and tell them from a user's selection.
    m_clearing = true;
    while (list->count() > 0) {
        // Row 0 each time, because the remaining rows move up after a removal. The item's widget
        // has to be fetched before removeItemWidget, after which the list no longer knows it; an
        // item without one gives null, which delete accepts.
        QListWidgetItem* item = list->item(0);
        QWidget* itemWidget = list->itemWidget(item);
        list->removeItemWidget(item);
        delete itemWidget;
        // takeItem removes the item from the list without deleting it, so ownership passes to this
        // line.
        delete list->takeItem(0);
    }
    m_clearing = false;
}

void BaseCourseMainWidget::runFirstDeviceTest()
{
    if (!FirstRunDeviceTest::isNeeded())
        return;
    // The lobby waits here until the wizard has closed; the wizard can always be closed, whatever the
    // engine and the devices do.
    FirstRunDeviceTest::run();
}

void BaseCourseMainWidget::openSettings()
{
    // The lobby's own dialog (transient for it), modal: a click on the lobby cannot hide it.
    SettingWidget dialog(this);
    dialog.setWindowModality(Qt::ApplicationModal);
    connect(&dialog, &SettingWidget::quitInfoChange, this, &BaseCourseMainWidget::readQuitInfo);
    WindowPlacement::centre(&dialog, this);
    dialog.show();
    // show() returns at once, so this nested loop is what makes the method wait. The dialog lives
    // on the stack and must outlast its own closing: the loop ends on signal_close, and only then
    // is the dialog destroyed.
    QEventLoop loop;
    connect(&dialog, &BaseMainWidget::signal_close, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::DialogExec);
}

void BaseCourseMainWidget::enterRestartLesson()
{
    AppRestart* restart = Singleton<AppRestart>::instance();
    if (!restart->isAppRestart())
        return;
    const QString classId = restart->getCurClassId();
    if (!classId.isEmpty()) {
        qInfo("<AppRestart> lesson to enter again:%s", qUtf8Printable(classId));
        // Runs during construction, where a virtual call reaches this class's joinClass and not a
        // subclass's override.
        joinClass(classId);
    }
    // Cleared even when no lesson id was stored, so a lobby made later in the same process, for
    // example after a log-out, does not enter the lesson again.
    restart->setAppRestart(false);
}

void BaseCourseMainWidget::slot_fatal(const QString& text)
{
    MessageBox::ask(this, QMessageBox::Information,
        Translatelanguage::instance()->getText(QStringLiteral("mirelo")), text, QMessageBox::Ok);
    // Follows the box, so the user has answered the message before the process ends.
    LobbyShell::exitForRestart();
}
