#include "support/mosquittobroker.h"

#include "support/localhttpserver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <sys/types.h>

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

bool MosquittoBroker::start(QString* error)
{
    if (isRunning())
        return true;
    QString lastError;
    // Another process may take the probed port before the broker binds it: try a few ports.
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        const quint16 port = LocalHttpServer::unusedPort();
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
    QString access;
    if (!writeAccessFiles(&access, error))
        return false;
    QString text = QStringLiteral("listener %1 127.0.0.1\n"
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
    text += access;
    if (!m_caFile.isEmpty()) {
        text += QStringLiteral("cafile %1\ncertfile %2\nkeyfile %3\n").arg(m_caFile, m_certFile, m_keyFile);
    }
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

void MosquittoBroker::addUser(const QString& name, const QString& password)
{
    for (auto& user : m_users) {
        if (user.first == name) {
            user.second = password;
            return;
        }
    }
    m_users.append({name, password});
}

QString MosquittoBroker::deploymentAcl()
{
    return QStringLiteral(
        "# The classroom messages.\n"
        "pattern readwrite tp/mirelo/signal/#\n"
        "# Signalling: an account's session topic is read and written by that account only; its\n"
        "# peer topic is read by the account and written by every user; presence and channels\n"
        "# are shared.\n"
        "pattern readwrite nvsig/+/session/%u\n"
        "pattern read nvsig/+/peer/%u\n"
        "pattern write nvsig/+/peer/+\n"
        "pattern readwrite nvsig/+/presence\n"
        "pattern readwrite nvsig/+/channel/+/msg\n"
        "pattern readwrite nvsig/+/channel/+/presence\n");
}

bool MosquittoBroker::writeAccessFiles(QString* configLines, QString* error)
{
    configLines->clear();
    if (m_open)
        return true;
    const QString passwordPath = m_dir.filePath(QStringLiteral("passwords"));
    const QString aclPath = m_dir.filePath(QStringLiteral("acl"));
    QFile passwords(passwordPath);
    if (!passwords.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("cannot write %1").arg(passwordPath);
        return false;
    }
    for (const auto& user : qAsConst(m_users))
        passwords.write((user.first + QLatin1Char(':') + user.second + QLatin1Char('\n')).toUtf8());
    passwords.close();
    // mosquitto reads hashed passwords only: mosquitto_passwd -U hashes the file in place.
    if (!m_users.isEmpty()) {
        QString tool = QStandardPaths::findExecutable(QStringLiteral("mosquitto_passwd"));
        if (tool.isEmpty())
            tool = QStandardPaths::findExecutable(QStringLiteral("mosquitto_passwd"),
                {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        if (tool.isEmpty()) {
            *error = QStringLiteral("mosquitto_passwd not found (install the Debian package mosquitto)");
            return false;
        }
        QProcess hash;
        hash.setProcessChannelMode(QProcess::MergedChannels);
        hash.start(tool, {QStringLiteral("-U"), passwordPath});
        if (!hash.waitForFinished(kStopTimeoutMs) || hash.exitStatus() != QProcess::NormalExit
            || hash.exitCode() != 0) {
            *error = QStringLiteral("mosquitto_passwd failed: %1").arg(QString::fromUtf8(hash.readAll()));
            return false;
        }
    }
    QFile acl(aclPath);
    if (!acl.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        *error = QStringLiteral("cannot write %1").arg(aclPath);
        return false;
    }
    // Lines before the first "user" line are the rules of anonymous clients.
    acl.write("# Anonymous clients (test watchers and injectors).\n"
              "topic read #\n"
              "topic write tp/#\n");
    acl.write(deploymentAcl().toUtf8());
    acl.close();
    // A broker started as root reads them after giving up root for its own user.
    makeReadableByBroker({passwordPath, aclPath});
    *configLines = QStringLiteral("password_file %1\nacl_file %2\n").arg(passwordPath, aclPath);
    return true;
}

void MosquittoBroker::makeReadableByBroker(const QStringList& paths)
{
    for (const QString& path : paths)
        QFile::setPermissions(
            path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(m_dir.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther);
}

void MosquittoBroker::exportToEnvironment() const
{
    qputenv("NORVALE_IM_MQTT_HOST", host().toUtf8());
    qputenv("NORVALE_IM_MQTT_PORT", QByteArray::number(m_port));
}

bool MosquittoBroker::pause()
{
    return isRunning() && ::kill(pid_t(m_process->processId()), SIGSTOP) == 0;
}

bool MosquittoBroker::resume()
{
    return isRunning() && ::kill(pid_t(m_process->processId()), SIGCONT) == 0;
}

bool MosquittoBroker::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QString MosquittoBroker::uri() const
{
    const QString scheme = m_caFile.isEmpty() ? QStringLiteral("tcp") : QStringLiteral("ssl");
    return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(m_port);
}

bool MosquittoBroker::enableTls(QString* error)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty() || !m_dir.isValid()) {
        if (error)
            *error = QStringLiteral("openssl not found (install the Debian package openssl)");
        return false;
    }
    const QString ca = m_dir.filePath(QStringLiteral("ca.crt"));
    const QString caKey = m_dir.filePath(QStringLiteral("ca.key"));
    const QString cert = m_dir.filePath(QStringLiteral("server.crt"));
    const QString key = m_dir.filePath(QStringLiteral("server.key"));
    const QString request = m_dir.filePath(QStringLiteral("server.csr"));
    const QString extensions = m_dir.filePath(QStringLiteral("server.ext"));
    QFile ext(extensions);
    if (!ext.open(QIODevice::WriteOnly) || ext.write("subjectAltName=IP:127.0.0.1\n") < 0) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(extensions);
        return false;
    }
    ext.close();
    const QList<QStringList> steps = {
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out", ca, "-days", "2", "-subj",
            "/CN=norvale test CA"},
        {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request, "-subj", "/CN=127.0.0.1"},
        {"x509", "-req", "-in", request, "-CA", ca, "-CAkey", caKey, "-CAcreateserial", "-out", cert, "-days",
            "2", "-extfile", extensions},
    };
    for (const QStringList& arguments : steps) {
        QProcess step;
        step.setProcessChannelMode(QProcess::MergedChannels);
        step.start(openssl, arguments);
        if (!step.waitForFinished(30000) || step.exitStatus() != QProcess::NormalExit
            || step.exitCode() != 0) {
            if (error)
                *error = QStringLiteral("openssl %1 failed: %2")
                             .arg(arguments.first(), QString::fromUtf8(step.readAll()));
            return false;
        }
    }
    // The broker may read them after giving up root for its own user.
    makeReadableByBroker({ca, cert, key});
    m_caFile = ca;
    m_certFile = cert;
    m_keyFile = key;
    return true;
}

QString MosquittoBroker::output() const
{
    if (m_process)
        m_output += QString::fromUtf8(m_process->readAll());
    return m_output;
}
