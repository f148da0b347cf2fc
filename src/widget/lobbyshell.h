#pragma once

#include <QObject>
#include <QString>

class KxAny;
struct ImMsgInfo;
struct RefreshApp;

// The rules of the lobby window that do not depend on its looks: what its close button and a close
// of the window do, when a log-out may go ahead, the reactions that end the process with the restart
// exit code (the account signed in elsewhere, the live engine failed to start or lost the network)
// and the server's refresh request. It listens to the signalling client, the message layer and the
// live engine's events while it exists; the lobby window owns it and shows what it asks for.
class LobbyShell : public QObject
{
    Q_OBJECT
public:
    // What the lobby's close button does with the stored close choice ("quit/info").
    enum class CloseButtonAction
    {
        AskQuitDialog, // nothing remembered: the quit dialog asks
        Quit, // remembered "quit": the event loop ends
        Minimise, // remembered "minimise": the lobby closes into the tray
    };
    static CloseButtonAction closeButtonAction(int remember, int quit);
    // A close of the lobby window is refused (the window is minimised) while the tray icon shows it.
    static bool acceptsClose(bool trayIconVisible);
    // A log-out is refused only while a lesson is open.
    static bool logoutAllowed(bool lessonOpen);

    // The exit code that makes the application start a new copy of itself.
    static constexpr int kRestartExitCode = 773;
    // The server's refresh requests act after this long.
    static constexpr int kRefreshDelayMs = 5000;
    // RefreshApp types: re-enter the lesson, restart the program.
    static constexpr int kRefreshReEnter = 2;
    static constexpr int kRefreshRestart = 3;

    // Connects to the signalling client's kicked signal and the message layer's refresh request and
    // registers the live engine's force-offline, start-failure and network-lost events.
    explicit LobbyShell(QObject* parent = nullptr);
    // Removes the live-event registrations.
    ~LobbyShell() override;

    // The delay of the refresh reactions (kRefreshDelayMs unless a test shortens it).
    void setRefreshDelayMs(int milliseconds) { m_refreshDelayMs = milliseconds; }

    // Reports the login to the server's usage events ("user/login" = "1").
    static void logLoginOkEvent();
    // Ends the event loop with the restart exit code.
    static void exitForRestart();

    // Live-engine event handlers (registered by name on the engine's dispatcher).
    void onUserForceOffline(const QString& eventType, const KxAny& data);
    void onEngineInitFail(const QString& eventType, const KxAny& data);
    void onUserNetworkDisconnect(const QString& eventType, const KxAny& data);

signals:
    // A reaction that ends the process: the lobby shows the text in a modal box and, once the box is
    // closed, ends the event loop with the restart exit code. Raised once; later causes are logged.
    void signal_fatal(QString text);

public slots:
    void slot_onKicked();
    void slot_receiveRefreshApp(const ImMsgInfo& info, const RefreshApp& data);
    // The server's restart: every window closes and the event loop ends with the restart code.
    void slot_restartApp();

private:
    void raiseFatal(const char* cause, const QString& text);

    int m_refreshDelayMs = kRefreshDelayMs;
    bool m_fatalRaised = false;
};
