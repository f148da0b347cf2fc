/*
 * Opens the login window, lobby and classroom on request, taking each from RoleWindows and keeping
 * it in a QPointer, which reads null once the window is destroyed. Login leads to the lobby
 * through a signal; logout runs the path backwards.
 */
#include "widget/windownavigator.h"

#include "widget/basecoursemainwidget.h"
#include "widget/login/baseloginwidget.h"
#include "widget/widgetclassroom.h"

WindowNavigator::WindowNavigator(RoleWindows& windows, QObject* parent)
    : QObject(parent)
    , m_windows(windows)
{
}

WindowNavigator::~WindowNavigator() = default;

baseloginwidget* WindowNavigator::loginWidget() const
{
    return m_login;
}

BaseCourseMainWidget* WindowNavigator::lobby() const
{
    return m_lobby;
}

WidgetClassRoom* WindowNavigator::classRoom() const
{
    return m_classRoom;
}

baseloginwidget* WindowNavigator::createLoginWidget()
{
    baseloginwidget* login = m_windows.createLoginWidget();
    login->setAttribute(Qt::WA_DeleteOnClose);
    login->init();
    // The window closes itself after a login and then asks for the lobby, in the same call.
    connect(login, &baseloginwidget::signal_jumpToMainWidget, this, &WindowNavigator::showLobby);
    m_login = login;
    return login;
}

baseloginwidget* WindowNavigator::showLoginWidget(const std::function<void(baseloginwidget&)>& prepare)
{
    baseloginwidget* login = createLoginWidget();
    if (prepare)
        prepare(*login);
    // Comes after `prepare` and the signal connection, since a login started here must find both
    // in place.
    login->readLoginInfo();
    login->show();
    return login;
}

BaseCourseMainWidget* WindowNavigator::showLobby()
{
    BaseCourseMainWidget* lobby = m_windows.createLobby(this);
    lobby->setAttribute(Qt::WA_DeleteOnClose);
    m_lobby = lobby;
    lobby->show();
    return lobby;
}

WidgetClassRoom* WindowNavigator::createClassRoom()
{
    // Sets no WA_DeleteOnClose, unlike the other two; a second call only redirects the pointer and
    // leaves the earlier window open.
    m_classRoom = m_windows.createClassRoom();
    return m_classRoom;
}

void WindowNavigator::logout(BaseCourseMainWidget& lobby)
{
    baseloginwidget* login = createLoginWidget();
    // Must precede readLoginInfo(), or the saved form could log the user straight back in.
    login->setShouldAutoLogin(false);
    login->readLoginInfo();
    // Shown before the others close, so that Qt's default quit on the last closed window is not
    // triggered.
    login->show();
    if (WidgetClassRoom* room = lobby.classRoom())
        room->close(); // deletes itself
    lobby.closeForLogout();
}
