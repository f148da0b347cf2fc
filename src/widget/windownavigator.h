#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class BaseCourseMainWidget;
class WidgetClassRoom;
class WindowNavigator;
class baseloginwidget;

// The windows of one role: the role's application object says which login window and lobby its
// program opens. Each call makes a new window without parent and neither prepares nor shows it.
class RoleWindows
{
public:
    virtual ~RoleWindows() = default;
    virtual baseloginwidget* createLoginWidget() = 0;
    // The lobby asks navigator for its classroom windows and its log-out.
    virtual BaseCourseMainWidget* createLobby(WindowNavigator* navigator) = 0;
    virtual WidgetClassRoom* createClassRoom() = 0;
};

// The moves between the program's windows, one event-loop cycle long: the login window at start,
// the lobby after a login, the classroom window when the lobby enters a lesson, and the login
// window again when the lobby logs out. The windows say when to move (a login succeeded, a lesson is
// entered, the user logs out); which window comes next and how it is prepared is decided here, with
// the role's windows from RoleWindows. Every window it opens deletes itself when closed; the
// navigator only follows them.
class WindowNavigator : public QObject
{
    Q_OBJECT
public:
    explicit WindowNavigator(RoleWindows& windows, QObject* parent = nullptr);
    ~WindowNavigator() override;

    // The first login window of a cycle: made, given WA_DeleteOnClose and init(); then `prepare`
    // (the launch argument), readLoginInfo() (which may log in at once) and show().
    baseloginwidget* showLoginWidget(const std::function<void(baseloginwidget&)>& prepare);
    // After a login (the login window has closed): the role's lobby, WA_DeleteOnClose, shown.
    BaseCourseMainWidget* showLobby();
    // A new classroom window for the lobby's lesson entry; it shows itself when its lesson starts.
    WidgetClassRoom* createClassRoom();
    // The lobby's log-out: a new login window that does not log in by itself, filled from the saved
    // form and shown; then the classroom window the lobby holds is closed and the lobby leaves.
    void logout(BaseCourseMainWidget& lobby);

    // The windows of the cycle, null once closed (or never opened).
    baseloginwidget* loginWidget() const;
    BaseCourseMainWidget* lobby() const;
    WidgetClassRoom* classRoom() const;

private:
    baseloginwidget* createLoginWidget();

    RoleWindows& m_windows;
    QPointer<baseloginwidget> m_login;
    QPointer<BaseCourseMainWidget> m_lobby;
    QPointer<WidgetClassRoom> m_classRoom;
};
