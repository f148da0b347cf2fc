/*
 * Runs a mosquitto process on loopback and sets up its access rules. start() and restart() both go
 * through launch(), which writes the configuration, starts the process, polls the port and then
 * registers the users over the plugin's administrator connection. enableTls(), setOpen() and
 * addUser() only prepare files and members that the next launch() uses. The temporary folder with
 * the security file, m_adminPassword and m_registered outlive a single process, which is how a
 * restart carries on with the same users.
 */
#include "support/mosquittobroker.h"

#include "standin-server/brokeraccess.h"
#include "standin-server/localhttpserver.h"
#include "support/rawmqtt.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>
#include <QUuid>
#include <csignal>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

namespace {
constexpr int kStartAttempts = 5;
constexpr int kAcceptTimeoutMs = 10000;
// Also bounds the wait for the broker to start and for mosquitto_ctrl. stop() may spend it twice,
// once after terminate() and once after kill().
constexpr int kStopTimeoutMs = 5000;
} // namespace

MosquittoBroker::MosquittoBroker() = default;

MosquittoBroker::~MosquittoBroker()
{
    stop();
}

QString MosquittoBroker::executable()
{
    // Used as it stands, so a wrong path shows up only when launch() fails to start it.
    const QString fromEnvironment = qEnvironmentVariable("NORVALE_MOSQUITTO");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QString found = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
    // The sbin folders are searched by name because an ordinary user's PATH often leaves them out.
    if (found.isEmpty()) {
        found = QStandardPaths::findExecutable(
            QStringLiteral("mosquitto"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
    }
    return found;
}

bool MosquittoBroker::start(QString* error)
{
    // A running broker is left as it is: users added since its launch are not registered by a
    // second start().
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
    // Each failed try overwrites the reason, so the caller gets that of the last one.
    if (error)
        *error = lastError;
    return false;
}

bool MosquittoBroker::restart(QString* error)
{
    // A local copy is needed because a launch() that fails after starting the process sets m_port
    // to 0, and the later tries must still use the old port.
    const quint16 port = m_port;
    stop();
    // With 0 there is no port to go back to, so start() picks a new one.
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

// Writes through error without a null check, so callers pass a string of their own. A failure once
// the process is up stops it again and sets m_port to 0.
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
    // Written afresh at each launch, since the port, the TLS paths and the access mode may differ
    // from the last one.
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        *error = QStringLiteral("cannot write %1").arg(configPath);
        return false;
    }
    QString access;
    // Has to succeed before the broker starts, because the lines it returns name the plugin and
    // the security file.
    if (!writeAccessFiles(&access, error))
        return false;
    QString text = QStringLiteral("listener %1 127.0.0.1\n"
                                  "set_tcp_nodelay true\n"
                                  "persistence false\n"
                                  "log_dest stdout\n"
                                  "log_type error\n"
                                  "log_type warning\n"
                                  "log_type notice\n"
                                  "log_type information\n"
                                  "connection_messages true\n")
                       .arg(port);
    // Just one of the two goes in: access is empty for an open broker and otherwise begins by
    // refusing anonymous clients.
    text += m_open ? QStringLiteral("allow_anonymous true\n") : access;
    if (!m_caFile.isEmpty()) {
        text += QStringLiteral("cafile %1\ncertfile %2\nkeyfile %3\n").arg(m_caFile, m_certFile, m_keyFile);
    }
    config.write(text.toUtf8());
    config.close();

    m_process = std::make_unique<QProcess>();
    // Merged so that output(), and the error texts built from it, hold stderr as well as the log.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(program, {QStringLiteral("-c"), configPath});
    if (!m_process->waitForStarted(kStopTimeoutMs)) {
        *error = QStringLiteral("mosquitto did not start: %1").arg(m_process->errorString());
        m_process.reset();
        return false;
    }
    // Set before the checks below, as waitUntilAccepting() and uri() read the port from here.
    m_port = port;
    if (!waitUntilAccepting(kAcceptTimeoutMs)) {
        *error
            = QStringLiteral("mosquitto did not accept connections on port %1: %2").arg(port).arg(output());
        stop();
        m_port = 0;
        return false;
    }
    // Comes last because the plugin is told of its users over a client connection, which the
    // broker must accept first. A failure counts as a failed launch, so a test does not go on with
    // users missing.
    if (!registerUsers(error)) {
        *error = QStringLiteral("the broker's users were not registered: %1 %2").arg(*error, output());
        stop();
        m_port = 0;
        return false;
    }
    return true;
}

bool MosquittoBroker::waitUntilAccepting(int timeoutMs) const
{
    // A bare TCP connection is enough of a probe and works the same with TLS, as no handshake is
    // tried. Each round waits up to 200 ms for the connection and then up to 50 ms for the process
    // to end.
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // QProcess updates its state when it handles events; with no event loop running here, the
        // waitForFinished() below does that.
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
        // A broker frozen by pause() does not act on the SIGTERM until it is resumed, so here it
        // takes the full 5000 ms and is then ended by kill(), which works on a stopped process
        // too.
        if (!m_process->waitForFinished(kStopTimeoutMs)) {
            m_process->kill();
            m_process->waitForFinished(kStopTimeoutMs);
        }
    }
    // Picks up what was written during the shutdown, before the process object goes and its buffer
    // with it.
    m_output += QString::fromUtf8(m_process->readAll());
    m_process.reset();
}

void MosquittoBroker::addUser(const QString& name, const QString& password)
{
    // A name occurs once in m_users: adding it again replaces the password in place. The changed
    // pair then no longer equals the one in m_registered, so the next launch registers it anew.
    for (auto& user : m_users) {
        if (user.first == name) {
            user.second = password;
            return;
        }
    }
    m_users.append({name, password});
}

bool MosquittoBroker::replacePassword(const QString& name, const QString& password, QString* error)
{
    addUser(name, password);
    // An open broker checks no passwords, and a stopped one gets the new pair from registerUsers()
    // at its next launch.
    if (m_open || !isRunning())
        return true;
    QString failure;
    BrokerAccess::Admin admin;
    if (!admin.connect(uri(), QLatin1String(kAdminUser), m_adminPassword, &failure, m_caFile)
        || !admin.run(
            BrokerAccess::clientCommands(name, password, BrokerAccess::uidOfUserName(name)), &failure)) {
        if (error)
            *error = failure;
        return false;
    }
    // Keeps the record of what the plugin knows in step. Otherwise the next launch would not find
    // the pair there and would register the user again.
    for (auto& user : m_registered) {
        if (user.first == name)
            user.second = password;
    }
    return true;
}

bool MosquittoBroker::writeAccessFiles(QString* configLines, QString* error)
{
    configLines->clear();
    if (m_open)
        return true;
    const QString plugin = BrokerAccess::pluginPath();
    if (plugin.isEmpty()) {
        *error = QStringLiteral("mosquitto's dynamic-security plugin not found (install the Debian package "
                                "mosquitto)");
        return false;
    }
    const QString securityPath = m_dir.filePath(QStringLiteral("dynamic-security.json"));
    // Made once per object. Later launches reuse the file, and with it the administrator password
    // and the clients the plugin saved; a new password beside the old file would keep
    // registerUsers() from signing in.
    if (!QFile::exists(securityPath)) {
        QString tool = QStandardPaths::findExecutable(QStringLiteral("mosquitto_ctrl"));
        if (tool.isEmpty()) {
            *error = QStringLiteral("mosquitto_ctrl not found (install the Debian package mosquitto)");
            return false;
        }
        m_adminPassword = QUuid::createUuid().toString(QUuid::Id128);
        QProcess init;
        init.setProcessChannelMode(QProcess::MergedChannels);
        init.start(tool,
            {QStringLiteral("dynsec"), QStringLiteral("init"), securityPath, QLatin1String(kAdminUser),
                m_adminPassword});
        // Covers a tool that did not start or ran too long, one that crashed, and one that
        // reported failure through its exit code.
        if (!init.waitForFinished(kStopTimeoutMs) || init.exitStatus() != QProcess::NormalExit
            || init.exitCode() != 0) {
            *error = QStringLiteral("mosquitto_ctrl dynsec init failed: %1")
                         .arg(QString::fromUtf8(init.readAll()));
            return false;
        }
    }
    // A broker started as root reads and saves it after giving up root for its own user.
    makeReadableByBroker({securityPath});
    // Giving files to another user takes root, so other users skip this. gid_t(-1) leaves the
    // group unchanged. A failed chown does not end the launch; registerUsers() probes after a
    // restart for users that were not saved.
    if (::geteuid() == 0) {
        if (const passwd* broker = ::getpwnam("mosquitto")) {
            if (::chown(QFile::encodeName(m_dir.path()).constData(), broker->pw_uid, gid_t(-1)) != 0
                || ::chown(QFile::encodeName(securityPath).constData(), broker->pw_uid, gid_t(-1)) != 0)
                qWarning("the broker's own user cannot save its access file");
        }
    }
    *configLines = QStringLiteral("allow_anonymous false\nplugin %1\nplugin_opt_config_file %2\n")
                       .arg(plugin, securityPath);
    return true;
}

bool MosquittoBroker::registerUsers(QString* error)
{
    if (m_open)
        return true;
    // The plugin keeps (and saves) what it was told: after a restart only users added since are
    // registered, so clients that sign in again meanwhile are not signed out by a re-registration.
    if (m_observerRegistered) {
        // Where the plugin could not save its file, it starts again without the users.
        RawMqtt probe;
        // A refused sign-in is taken to mean that the plugin has lost everything, so both records
        // are cleared and every user counts as fresh below.
        if (!probe.connect(uri(), QStringLiteral("norvale-probe"))) {
            m_observerRegistered = false;
            m_registered.clear();
        }
    }
    // Name and password are compared together. With a/1 and b/2 wanted and a/1 and b/9 registered,
    // only b/2 is fresh.
    QVector<QPair<QString, QString>> fresh;
    for (const auto& user : qAsConst(m_users)) {
        if (!m_registered.contains(user))
            fresh.append(user);
    }
    if (m_observerRegistered && fresh.isEmpty())
        return true;
    BrokerAccess::Admin admin;
    if (!admin.connect(uri(), QLatin1String(kAdminUser), m_adminPassword, error, m_caFile))
        return false;
    QJsonObject observerRole {{"command", "createRole"}, {"rolename", "observer"},
        {"acls",
            QJsonArray {QJsonObject {{"acltype", "subscribePattern"}, {"topic", "#"}, {"allow", true}},
                QJsonObject {{"acltype", "publishClientSend"}, {"topic", "tp/#"}, {"allow", true}}}}};
    QJsonArray commands;
    // The deletes make room for names the saved file may still hold, and the role is created
    // before the client that refers to it.
    if (!m_observerRegistered)
        commands = QJsonArray {QJsonObject {{"command", "deleteClient"}, {"username", kObserverUser}},
            QJsonObject {{"command", "deleteRole"}, {"rolename", "observer"}}, observerRole,
            QJsonObject {{"command", "createClient"}, {"username", kObserverUser},
                {"password", kObserverPassword},
                {"roles", QJsonArray {QJsonObject {{"rolename", "observer"}}}}}};
    // One role per account (its classroom and its signalling user share it), then every user of
    // those accounts (a role made again is taken from the users that had it).
    QStringList uids;
    for (const auto& user : qAsConst(fresh)) {
        const QString uid = BrokerAccess::uidOfUserName(user.first);
        if (uids.contains(uid))
            continue;
        uids.append(uid);
        // The "+" is MQTT's wildcard for a single topic level, in keeping with these users being
        // members of every lesson.
        for (const QJsonValue& command : BrokerAccess::roleCommands(uid, {QStringLiteral("+")}))
            commands.append(command);
    }
    // Goes through m_users, not fresh. If two names share a uid and only the second is new,
    // remaking the role takes it from the first as well, so both clients are sent again.
    for (const auto& user : qAsConst(m_users)) {
        const QString uid = BrokerAccess::uidOfUserName(user.first);
        if (!uids.contains(uid))
            continue;
        for (const QJsonValue& command : BrokerAccess::clientCommands(user.first, user.second, uid))
            commands.append(command);
    }
    if (!admin.run(commands, error))
        return false;
    // Recorded only after the commands went through, so a failure leaves the users fresh for the
    // next launch. All of m_users can be copied, as those not sent now were in m_registered
    // already.
    m_observerRegistered = true;
    m_registered = m_users;
    return true;
}

void MosquittoBroker::makeReadableByBroker(const QStringList& paths)
{
    for (const QString& path : paths)
        QFile::setPermissions(
            path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // QTemporaryDir makes its folder for the owner alone; without read and execute for others, a
    // broker running as another user could not reach the files inside.
    QFile::setPermissions(m_dir.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther);
}

void MosquittoBroker::exportToEnvironment() const
{
    qputenv("NORVALE_IM_MQTT_HOST", host().toUtf8());
    // The port is 0 until a launch has set it, so this belongs after start(). A successful restart
    // keeps the port, and the exported value stays right.
    qputenv("NORVALE_IM_MQTT_PORT", QByteArray::number(m_port));
}

bool MosquittoBroker::pause()
{
    // The check has to come first: processId() is 0 without a process, and kill() on 0 would stop
    // the caller's own process group. A frozen process still counts as running, so resume() passes
    // the same check.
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
    // The address has to appear as an IP entry here, because clients that check subjectAltName do
    // not look for it in the common name.
    if (!ext.open(QIODevice::WriteOnly) || ext.write("subjectAltName=IP:127.0.0.1\n") < 0) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(extensions);
        return false;
    }
    // Closing flushes the text to disk, where the third openssl step reads it.
    ext.close();
    // The order matters: the first step makes the self-signed CA and its key, the second the
    // server key and a signing request, and the third signs that request with the CA key. -nodes
    // leaves the keys unencrypted, so the broker can load its key without asking for a passphrase.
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
    // Stored only after every step has passed, so a failure leaves uri() and the next
    // configuration as they were.
    m_caFile = ca;
    m_certFile = cert;
    m_keyFile = key;
    return true;
}

QString MosquittoBroker::output() const
{
    // Reading empties the process's buffer, so the text is moved into m_output, and each call
    // returns everything gathered since this object was made, across restarts too.
    if (m_process)
        m_output += QString::fromUtf8(m_process->readAll());
    return m_output;
}
