#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A private PulseAudio sound server for one test: no configuration of the machine's, its socket in
// a temporary folder, anonymous clients, and whatever sinks and sources the test loads (null sinks
// and sine sources stand in for speakers and microphones). Stopped when the fixture ends.
class PulseAudioServer
{
public:
    PulseAudioServer();
    ~PulseAudioServer();
    PulseAudioServer(const PulseAudioServer&) = delete;
    PulseAudioServer& operator=(const PulseAudioServer&) = delete;

    // Starts the server and waits (a few seconds at most) until it answers; false with the reason.
    bool start(QString* error = nullptr);
    void stop();

    // Points this process's sound clients (and its children) at this server: PULSE_SERVER.
    void exportToEnvironment() const;

    // Loads a module ("module-null-sink", {"sink_name=x"}); its index, or -1.
    int loadModule(const QString& module, const QStringList& arguments = QStringList());
    bool unloadModule(int index);

    QString serverAddress() const;

private:
    bool pactl(const QStringList& arguments, QString* output = nullptr);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
};
