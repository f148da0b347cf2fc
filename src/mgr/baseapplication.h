#pragma once

#include "mgr/launchargument.h"
#include "mgr/singleton.h"
#include "widget/windownavigator.h"

#include <memory>
#include <vector>

class baseloginwidget;

// One row of the manager table: the manager is obtained through Singleton<T>::instance() (created on
// the first cycle, kept afterwards) and its init() runs on every cycle. `wanted`, when set, decides
// at start whether the row applies.
struct ManagerEntry
{
    const char* name;
    void (*obtainAndInit)();
    bool (*wanted)() = nullptr;
};

template <typename T> void obtainAndInitManager()
{
    Singleton<T>::instance()->init();
}

// A step run for a manager when an event-loop cycle or the process ends.
struct ManagerStep
{
    const char* name;
    void (*run)();
};

// Runs `stop` on the manager only when it was created; never creates it.
template <typename T, void (T::*stop)()> void stopManagerIfCreated()
{
    if (Singleton<T>::exists())
        (Singleton<T>::instance()->*stop)();
}

// The application object of a role: made by main for each event-loop cycle and kept until the
// cycle's windows are gone, it creates and initialises the managers in their fixed order, applies the
// command-line argument, shows the login window and notes the start in the action log. Its window
// navigator moves between the cycle's windows; the role's subclass says which windows those are.
class BaseApplication : public RoleWindows
{
public:
    enum class ManagerList
    {
        Common,
        Student,
        Teacher,
    };

    BaseApplication();
    ~BaseApplication() override;

    // The whole start of one cycle.
    virtual void run(int argc, char** argv);
    // Creates (first cycle) and initialises the common managers; the roles add their own after.
    virtual void init();
    // A new login window of the role, without parent.
    baseloginwidget* createLoginWidget() override = 0;
    // A new classroom window, without parent (both roles use the same window).
    WidgetClassRoom* createClassRoom() override;

    // Makes, prepares and shows the login window (through the navigator) and applies the
    // command-line argument.
    void showLoginWidget(int argc, char** argv);
    WindowNavigator& navigator() { return *m_navigator; }
    // Logs the argument (never a token) and applies it to the login window and the supervision
    // state; returns what was read.
    static LaunchArgument applyLaunchArgument(baseloginwidget& loginWidget, int argc, char** argv);

    // The manager table of a list, in creation order.
    static const std::vector<ManagerEntry>& managers(ManagerList list);
    // Obtains and initialises each wanted manager of the table, in order.
    static void initManagers(const std::vector<ManagerEntry>& table);

    // After each event loop: the managers' end-of-cycle steps (a rebuilt cycle starts them again).
    static void endCycle();
    // Before the process ends: stops every manager that owns a running thread, so that no thread
    // object is deleted while it runs when the exit handlers delete the managers.
    static void stopManagerThreads();

private:
    std::unique_ptr<WindowNavigator> m_navigator;
};
