#pragma once

#include <QByteArray>
#include <sys/types.h>

// A private X server (Xvfb) for tests that need a real X screen, such as a screen capture. It picks
// a free display number itself (-displayfd), listens on no TCP port, and is stopped by the
// destructor. Start it before the application object exists, then run the application with
// useForApplication() so that it connects to this server.
class XvfbServer
{
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // True when an Xvfb program is installed.
    static bool isAvailable();
    // Starts the server with one screen of width x height x 24 bits; false (with the reason on
    // stderr) when it does not come up within 10 s.
    bool start(int width = 1280, int height = 800);
    bool isRunning() const { return m_pid > 0; }
    // ":N"
    QByteArray display() const { return m_display; }
    // Points the Qt platform at this server (QT_QPA_PLATFORM=xcb, DISPLAY).
    void useForApplication() const;
    void stop();

private:
    pid_t m_pid = -1;
    QByteArray m_display;
};
