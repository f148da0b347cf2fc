#pragma once

#include "utility/widget/basemainwidget.h"

#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>

class ClassEntryController;
class EntityNetworkReplyHolder;
class LobbyClassEntry;
class LobbyShell;
class QAction;
class QListWidget;
class QMenu;
class WidgetClassRoom;
class WidgetQuit;
class WindowNavigator;

// The base of the student and teacher lobby windows: the tray icon with its menu, the personal menu
// with its log-out entry, the close behaviour the user chose ("quit/info" and the quit dialog),
// log-out back to a fresh login window (through the program's WindowNavigator), the reactions that
// end the process with the restart exit code and the server's refresh request (LobbyShell), the
// first-run device test and the login report, and entering a lesson (ClassEntryController, with this
// window's boxes and cover; the classroom windows come from the navigator). The subclasses build
// the window's content.
class BaseCourseMainWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    // navigator: the program's moves between windows (classroom windows, log-out); a lobby without
    // one can neither open a classroom window nor log out.
    explicit BaseCourseMainWidget(WindowNavigator* navigator, QWidget* parent = nullptr);
    ~BaseCourseMainWidget() override;

    // Reads the close choice from "quit/info" (absent or unreadable members count as 0).
    void readQuitInfo();
    int quitRemember() const { return m_remember; }
    int quitChoice() const { return m_quit; }

    // The lobby's close button: the quit dialog while nothing is remembered, else quit or minimise as
    // remembered.
    void onCloseButtonClicked();
    // The minimising outcome of the close button: confirms leaving a running lesson, then closes the
    // lobby into the tray while the tray icon shows, else minimises it to the task bar (the program
    // keeps running either way).
    void closeCourseMainWidget();
    // The tray's and the personal menu's log-out: refused while a lesson is open, else
    // applicationLogout().
    void logout();
    // Replaces the lobby by a new login window that does not log in by itself (the navigator's
    // log-out).
    void applicationLogout();
    // The lobby's own part of a log-out, after the new login window shows: the tray icon goes, the
    // lobby closes and deletes itself.
    void closeForLogout();
    // Opens the member centre in the browser with a fresh fast-login token.
    void getMemberCenterUrl();
    // The settings dialog, application-modal; returns when it has closed. A changed close choice is
    // read again at once.
    void openSettings();
    // Deletes every item of the list and its item widget.
    void clearListWidget(QListWidget* list);
    bool isClearingList() const { return m_clearing; }
    // Tray icon clicks: a click or a double click shows the lobby again.
    void iconActivated(QSystemTrayIcon::ActivationReason reason);

    // True while a lesson is open in the classroom window.
    bool isLessonOpen() const;

    // Enters (or switches to) a lesson: lesson cards, the supervision launch, a restart.
    virtual void joinClass(const QString& classId);
    // A new classroom window with no parent, from the navigator (null without one).
    virtual WidgetClassRoom* createClassRoom();
    WindowNavigator* navigator() const;
    ClassEntryController* classEntry() const { return m_classEntry; }
    // The classroom window the lobby holds (started or not); null when none.
    WidgetClassRoom* classRoom() const;

    LobbyShell* shell() const { return m_shell; }
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    QMenu* trayMenu() const { return m_trayMenu; }
    QMenu* personalMenu() const { return m_personalMenu; }
    WidgetQuit* quitDialog() const { return m_quitDialog; }

protected:
    // Builds the personal menu with its log-out entry; the subclasses call it while they build their
    // window and show the menu where they like.
    virtual void initPersonalMenu();
    void closeEvent(QCloseEvent* event) override;
    // The first show puts the lobby in the middle of the screen.
    void showEvent(QShowEvent* event) override;

    QMenu* m_personalMenu = nullptr;
    QAction* m_logoutAction = nullptr;

private:
    void createTray();
    void runFirstDeviceTest();
    void enterRestartLesson();
    void slot_fatal(const QString& text);

    QPointer<WindowNavigator> m_navigator;
    LobbyShell* m_shell;
    std::unique_ptr<LobbyClassEntry> m_entryHost;
    ClassEntryController* m_classEntry = nullptr;
    QPointer<EntityNetworkReplyHolder> m_memberCenterRequest;
    bool m_clearing = false;
    bool m_placed = false;
    int m_remember = 0;
    int m_quit = 0;
    WidgetQuit* m_quitDialog = nullptr;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QMenu* m_trayMenu = nullptr;
    QAction* m_minimizeAction = nullptr;
    QAction* m_restoreAction = nullptr;
    QAction* m_logoutTrayAction = nullptr;
    QAction* m_quitAction = nullptr;
};
