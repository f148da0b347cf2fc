/*
 * Runs a pulseaudio daemon as a child process whose home, runtime folder and socket lie in one
 * temporary folder, and talks to it through the pactl command-line tool. start() launches the
 * daemon and polls it with pactl until it answers; loadModule() and unloadModule() go through the
 * same helper, so they need a server that is already up. The socket path ties the two sides
 * together: the daemon gets it at launch and clients get it from serverAddress().
 */
#include "support/pulseaudioserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QThread>

namespace {
constexpr int kTimeoutMs = 5000;
}

PulseAudioServer::PulseAudioServer() = default;

PulseAudioServer::~PulseAudioServer()
{
    stop();
}

QString PulseAudioServer::serverAddress() const
{
    return QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("native"));
}

bool PulseAudioServer::start(QString* error)
{
    // Stores the reason if the caller wants one and yields false, so that a failing path is a
    // single return.
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!m_dir.isValid())
        return fail(QStringLiteral("no temporary folder"));
    const QString runtime = m_dir.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    // The XDG rules ask for a runtime folder that only its owner can enter, which is mode 0700.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_dir.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    // Inherited addresses would lead the child to the user's own sound server or session bus.
    environment.remove(QStringLiteral("PULSE_SERVER"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(environment);
    // --log-target=stderr sends the log to the error channel; merging the channels lets readAll()
    // below pick it up as the failure text.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Without daemonizing, pulseaudio stays our direct child, so state() and terminate() act on
    // the server itself. -n skips the default script, which leaves the socket module given with -L
    // as the one loaded at launch, and an idle time of -1 keeps the server up while no client is
    // connected.
    m_process->start(QStringLiteral("pulseaudio"),
        {QStringLiteral("--daemonize=no"), QStringLiteral("-n"), QStringLiteral("--exit-idle-time=-1"),
            QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=no"),
            QStringLiteral("--log-target=stderr"), QStringLiteral("-L"),
            QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=%1")
                .arg(m_dir.filePath(QStringLiteral("native")))});
    if (!m_process->waitForStarted(kTimeoutMs))
        return fail(QStringLiteral("pulseaudio does not start: ") + m_process->errorString());
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kTimeoutMs) {
        if (m_process->state() != QProcess::Running)
            return fail(QStringLiteral("pulseaudio ended: ") + QString::fromLocal8Bit(m_process->readAll()));
        // A running process may not be listening yet; a successful "info" shows that the socket
        // accepts clients.
        if (pactl({QStringLiteral("info")}))
            return true;
        QThread::msleep(50);
    }
    // The log has to be read before stop(), which destroys the process object.
    const QString output = QString::fromLocal8Bit(m_process->readAll());
    stop();
    return fail(QStringLiteral("pulseaudio does not answer: ") + output);
}

void PulseAudioServer::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        // A server that does not react to the polite request within the time limit is killed, so
        // the process object is not destroyed with a live child.
        if (!m_process->waitForFinished(kTimeoutMs)) {
            m_process->kill();
            m_process->waitForFinished(kTimeoutMs);
        }
    }
    m_process.reset();
}

void PulseAudioServer::exportToEnvironment() const
{
    qputenv("PULSE_SERVER", serverAddress().toLocal8Bit());
}

int PulseAudioServer::loadModule(const QString& module, const QStringList& arguments)
{
    QString output;
    if (!pactl(QStringList {QStringLiteral("load-module"), module} + arguments, &output))
        return -1;
    bool ok = false;
    // load-module prints the new module's index, so "23\n" gives 23; output that is not a number
    // counts as a failure.
    const int index = output.trimmed().toInt(&ok);
    return ok ? index : -1;
}

bool PulseAudioServer::unloadModule(int index)
{
    return pactl({QStringLiteral("unload-module"), QString::number(index)});
}

bool PulseAudioServer::pactl(const QStringList& arguments, QString* output)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set for each call, so pactl finds this server even if exportToEnvironment() was never used.
    environment.insert(QStringLiteral("PULSE_SERVER"), serverAddress());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("pactl"), arguments);
    // This is also the way out when pactl cannot be started, because waitForFinished() then
    // returns false.
    if (!process.waitForFinished(kTimeoutMs)) {
        process.kill();
        process.waitForFinished(kTimeoutMs);
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
