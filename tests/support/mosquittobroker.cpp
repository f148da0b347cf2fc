#include "support/mosquittobroker.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {
constexpr int kStartAttempts = 5;
constexpr int kAcceptTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 5000;
} // namespace

MosquittoBroker::MosquittoBroker() = default;

MosquittoBroker::~MosquittoBroker()
{
    stop();
}

QString MosquittoBroker::executable()
{
    const QString fromEnvironment = qEnvironmentVariable("NORVALE_MOSQUITTO");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QString found = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
    if (found.isEmpty()) {
        found = QStandardPaths::findExecutable(
            QStringLiteral("mosquitto"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
    }
    return found;
}

quint16 MosquittoBroker::pickFreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

bool MosquittoBroker::start(QString* error)
{
    if (isRunning())
        return true;
    QString lastError;
    // Another process may take the probed port before the broker binds it: try a few ports.
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        const quint16 port = pickFreePort();
        if (port == 0) {
            lastError = QStringLiteral("no free loopback port");
            continue;
        }
        if (launch(port, &lastError))
            return true;
    }
    if (error)
        *error = lastError;
    return false;
}

bool MosquittoBroker::restart(QString* error)
{
    const quint16 port = m_port;
    stop();
    if (port == 0)
        return start(error);
    // The old listening socket is gone with the process; the port can be bound again at once
    // (mosquitto sets SO_REUSEADDR), but allow a few tries while the kernel releases it.
    QString lastError;
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (launch(port, &lastError))
            return true;
        QThread::msleep(200);
    }
    if (error)
        *error = lastError;
    return false;
}

bool MosquittoBroker::launch(quint16 port, QString* error)
{
    const QString program = executable();
    if (program.isEmpty()) {
        *error = QStringLiteral("mosquitto not found (install the Debian package mosquitto)");
        return false;
    }
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder for the broker configuration");
        return false;
    }
    const QString configPath = m_dir.filePath(QStringLiteral("mosquitto.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        *error = QStringLiteral("cannot write %1").arg(configPath);
        return false;
    }
    const QString text = QStringLiteral("listener %1 127.0.0.1\n"
                                        "allow_anonymous true\n"
                                        "set_tcp_nodelay true\n"
                                        "persistence false\n"
                                        "log_dest stdout\n"
                                        "log_type error\n"
                                        "log_type warning\n"
                                        "log_type notice\n"
                                        "log_type information\n"
                                        "connection_messages true\n")
                             .arg(port);
    config.write(text.toUtf8());
    config.close();

    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(program, {QStringLiteral("-c"), configPath});
    if (!m_process->waitForStarted(kStopTimeoutMs)) {
        *error = QStringLiteral("mosquitto did not start: %1").arg(m_process->errorString());
        m_process.reset();
        return false;
    }
    m_port = port;
    if (!waitUntilAccepting(kAcceptTimeoutMs)) {
        *error
            = QStringLiteral("mosquitto did not accept connections on port %1: %2").arg(port).arg(output());
        stop();
        m_port = 0;
        return false;
    }
    return true;
}

bool MosquittoBroker::waitUntilAccepting(int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!m_process || m_process->state() != QProcess::Running)
            return false;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(200)) {
            probe.disconnectFromHost();
            return true;
        }
        m_process->waitForFinished(50); // also notices an early exit, e.g. a port already taken
    }
    return false;
}

void MosquittoBroker::stop()
{
    if (!m_process)
        return;
    output(); // keep what it wrote
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(kStopTimeoutMs)) {
            m_process->kill();
            m_process->waitForFinished(kStopTimeoutMs);
        }
    }
    m_output += QString::fromUtf8(m_process->readAll());
    m_process.reset();
}

bool MosquittoBroker::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QString MosquittoBroker::uri() const
{
    return QStringLiteral("tcp://127.0.0.1:%1").arg(m_port);
}

QString MosquittoBroker::output() const
{
    if (m_process)
        m_output += QString::fromUtf8(m_process->readAll());
    return m_output;
}
