#include "support/janusserver.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kCommandTimeoutMs = 10000;
constexpr int kStartTimeoutMs = 15000;
constexpr int kStopTimeoutMs = 5000;
constexpr int kWebSocketPort = 8188;
const char* const kPluginFolder = "/usr/lib/x86_64-linux-gnu/janus";

QAtomicInt instanceCounter;

// Runs ip with arguments, bounded in time; false with what it said.
bool runIp(const QStringList& arguments, QString* error = nullptr, QString* out = nullptr)
{
    QProcess ip;
    ip.setProcessChannelMode(QProcess::MergedChannels);
    ip.start(JanusServer::ipProgram(), arguments);
    if (!ip.waitForFinished(kCommandTimeoutMs)) {
        ip.kill();
        ip.waitForFinished(kStopTimeoutMs);
        if (error)
            *error = QStringLiteral("ip %1: no answer").arg(arguments.join(' '));
        return false;
    }
    const QString said = QString::fromLocal8Bit(ip.readAll());
    if (out)
        *out = said;
    if (ip.exitStatus() != QProcess::NormalExit || ip.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("ip %1: %2").arg(arguments.join(' '), said.trimmed());
        return false;
    }
    return true;
}

QString pluginPath(const char* kind)
{
    QString base = QString::fromLatin1(kPluginFolder);
    if (!QFileInfo::exists(base)) {
        // Another architecture's multiarch folder.
        const QStringList found
            = QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*-linux-gnu*")}, QDir::Dirs);
        for (const QString& folder : found) {
            if (QFileInfo::exists(QStringLiteral("/usr/lib/%1/janus").arg(folder)))
                base = QStringLiteral("/usr/lib/%1/janus").arg(folder);
        }
    }
    return base + QLatin1Char('/') + QLatin1String(kind);
}

QString quoted(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

bool writeFile(const QString& path, const QString& text, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)
        || file.write(text.toUtf8()) < 0) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

QString janusProgram()
{
    const QString fromEnvironment = qEnvironmentVariable("NORVALE_JANUS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::findExecutable(QStringLiteral("janus"),
        {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/sbin")});
}

// Whether the process pid runs (a zombie whose parent never reaps it does not).
bool processAlive(const QString& pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.read(4096);
    const int end = text.lastIndexOf(')');
    return end >= 0 && text.size() > end + 2 && text.at(end + 2) != 'Z' && text.at(end + 2) != 'X';
}

} // namespace

void ParentBoundProcess::setupChildProcess()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

JanusServer::JanusServer()
{
    const QString tag = QStringLiteral("%1x%2")
                            .arg(QCoreApplication::applicationPid())
                            .arg(instanceCounter.fetchAndAddRelaxed(1));
    m_serverNs = QStringLiteral("nvj%1s").arg(tag);
    m_memberNs = QStringLiteral("nvj%1m").arg(tag);
    m_serverLink = QStringLiteral("nvs%1").arg(tag);
    m_memberLink = QStringLiteral("nvm%1").arg(tag);
}

JanusServer::~JanusServer()
{
    tearDown();
}

QString JanusServer::ipProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("ip"),
        {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"),
            QStringLiteral("/bin")});
}

QString JanusServer::unavailableReason()
{
    if (::geteuid() != 0)
        return QStringLiteral("the media server's private network needs root (ip netns)");
    if (ipProgram().isEmpty())
        return QStringLiteral("ip (iproute2) is not installed");
    if (janusProgram().isEmpty())
        return QStringLiteral("janus is not installed (Debian package janus)");
    return QString();
}

void JanusServer::removeStaleNetworks()
{
    QString list;
    if (!runIp({QStringLiteral("netns"), QStringLiteral("list")}, nullptr, &list))
        return;
    static const QRegularExpression name(QStringLiteral("^(nvj(\\d+)x\\d+[sm])\\b"));
    const QStringList lines = list.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = name.match(line.trimmed());
        if (!match.hasMatch())
            continue;
        if (processAlive(match.captured(2)))
            continue;
        const QString ns = match.captured(1);
        QString pids;
        if (runIp({QStringLiteral("netns"), QStringLiteral("pids"), ns}, nullptr, &pids)) {
            const QStringList inside = pids.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString& inner : inside) {
                const int process = inner.trimmed().toInt();
                if (process > 1)
                    ::kill(process, SIGKILL);
            }
        }
        runIp({QStringLiteral("netns"), QStringLiteral("delete"), ns});
    }
}

bool JanusServer::addRoom(const QString& id, const QString& pin)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (!plain.match(id).hasMatch())
        return false;
    m_rooms.append(Room {id, pin});
    return true;
}

QString JanusServer::url() const
{
    return QStringLiteral("ws://%1:%2").arg(serverAddress()).arg(kWebSocketPort);
}

bool JanusServer::start(QString* error)
{
    QString problem = unavailableReason();
    if (problem.isEmpty() && !m_dir.isValid())
        problem = QStringLiteral("no temporary folder for the configuration");
    if (problem.isEmpty() && !m_networkUp) {
        removeStaleNetworks();
        if (!makeNetwork(&problem))
            removeNetwork();
    }
    if (problem.isEmpty())
        writeConfig(&problem);
    if (problem.isEmpty())
        launch(&problem);
    if (!problem.isEmpty() && error)
        *error = problem;
    return problem.isEmpty();
}

bool JanusServer::makeNetwork(QString* error)
{
    const QString ns = QStringLiteral("netns");
    const QStringList steps[] = {
        {ns, QStringLiteral("add"), m_serverNs},
        {ns, QStringLiteral("add"), m_memberNs},
        // Made inside the namespaces: nothing of this pair ever shows in the machine's own network.
        {QStringLiteral("link"), QStringLiteral("add"), m_serverLink, ns, m_serverNs, QStringLiteral("type"),
            QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), m_memberLink, ns,
            m_memberNs},
        // No IPv6 link-local addresses, so no neighbour discovery or MLD traffic either.
        {QStringLiteral("-n"), m_serverNs, QStringLiteral("link"), QStringLiteral("set"), m_serverLink,
            QStringLiteral("addrgenmode"), QStringLiteral("none")},
        {QStringLiteral("-n"), m_memberNs, QStringLiteral("link"), QStringLiteral("set"), m_memberLink,
            QStringLiteral("addrgenmode"), QStringLiteral("none")},
        {QStringLiteral("-n"), m_serverNs, QStringLiteral("addr"), QStringLiteral("add"),
            serverAddress() + "/30", QStringLiteral("dev"), m_serverLink},
        {QStringLiteral("-n"), m_memberNs, QStringLiteral("addr"), QStringLiteral("add"),
            memberAddress() + "/30", QStringLiteral("dev"), m_memberLink},
        {QStringLiteral("-n"), m_serverNs, QStringLiteral("link"), QStringLiteral("set"),
            QStringLiteral("lo"), QStringLiteral("up")},
        {QStringLiteral("-n"), m_memberNs, QStringLiteral("link"), QStringLiteral("set"),
            QStringLiteral("lo"), QStringLiteral("up")},
        {QStringLiteral("-n"), m_serverNs, QStringLiteral("link"), QStringLiteral("set"), m_serverLink,
            QStringLiteral("up")},
        {QStringLiteral("-n"), m_memberNs, QStringLiteral("link"), QStringLiteral("set"), m_memberLink,
            QStringLiteral("up")},
    };
    m_networkUp = true; // from here on, tearing down has something to remove
    for (const QStringList& step : steps) {
        if (!runIp(step, error))
            return false;
    }
    return true;
}

void JanusServer::removeNetwork()
{
    if (!m_networkUp)
        return;
    // Deleting a namespace removes its end of the veth pair, and so the pair.
    runIp({QStringLiteral("netns"), QStringLiteral("delete"), m_serverNs});
    runIp({QStringLiteral("netns"), QStringLiteral("delete"), m_memberNs});
    m_networkUp = false;
}

bool JanusServer::writeConfig(QString* error)
{
    const QString folder = m_dir.path();
    const QString general
        = QStringLiteral(
            "general: {\n"
            "  configs_folder = %1\n"
            "  plugins_folder = %2\n"
            "  transports_folder = %3\n"
            "  events_folder = %4\n"
            "  loggers_folder = %5\n"
            "  debug_level = 4\n"
            "  debug_colors = false\n"
            "  interface = %6\n"
            "  session_timeout = %7\n"
            "  reclaim_session_timeout = 0\n"
            "  hide_dependencies = true\n"
            "  protected_folders = [\"/bin\", \"/boot\", \"/dev\", \"/etc\", \"/lib\", \"/proc\", \"/sbin\", "
            "\"/sys\", "
            "\"/usr\", \"/var\"]\n"
            "}\n"
            "certificates: {}\n"
            "media: {\n"
            "  rtp_port_range = \"20000-20999\"\n"
            "}\n"
            "nat: {\n"
            "  nice_debug = false\n"
            "  ice_enforce_list = %8\n"
            "  ignore_mdns = true\n"
            "  ice_tcp = false\n"
            "}\n"
            "plugins: {\n"
            "  disable = \"libjanus_audiobridge.so,libjanus_duktape.so,libjanus_echotest.so,libjanus_lua.so,"
            "libjanus_nosip.so,libjanus_recordplay.so,libjanus_sip.so,libjanus_streaming.so,libjanus_"
            "videocall.so,"
            "libjanus_voicemail.so\"\n"
            "}\n"
            "transports: {\n"
            "  disable = \"libjanus_http.so,libjanus_mqtt.so,libjanus_nanomsg.so,libjanus_pfunix.so,"
            "libjanus_rabbitmq.so\"\n"
            "}\n"
            "loggers: {\n"
            "  disable = \"libjanus_jsonlog.so\"\n"
            "}\n"
            "events: {\n"
            "  broadcast = false\n"
            "}\n")
              .arg(quoted(folder), quoted(pluginPath("plugins")), quoted(pluginPath("transports")),
                  quoted(pluginPath("events")), quoted(pluginPath("loggers")), quoted(serverAddress()))
              .arg(m_sessionTimeoutSecs)
              .arg(quoted(m_serverLink));
    const QString websockets = QStringLiteral("general: {\n"
                                              "  json = \"compact\"\n"
                                              "  ws = true\n"
                                              "  ws_port = %1\n"
                                              "  ws_ip = %2\n"
                                              "  wss = false\n"
                                              "}\n"
                                              "admin: {\n"
                                              "  admin_ws = false\n"
                                              "  admin_wss = false\n"
                                              "}\n")
                                   .arg(kWebSocketPort)
                                   .arg(quoted(serverAddress()));
    // Rooms are made by the operator's side; members cannot create any (admin_key).
    const QString adminKey = quoted(QStringLiteral("fixture-admin-") + QString::number(::getpid()));
    QString videoRooms
        = QStringLiteral("general: {\n  admin_key = %1\n  string_ids = true\n}\n").arg(adminKey);
    QString textRooms = videoRooms;
    for (const Room& room : qAsConst(m_rooms)) {
        // A setting name of the configuration syntax: letters, digits, '-' and '_' (addRoom checks).
        const QString name = QStringLiteral("room-") + room.id;
        videoRooms += QStringLiteral("%1: {\n  description = %2\n  pin = %3\n  publishers = 16\n"
                                     "  audiocodec = \"opus\"\n  videocodec = \"vp8\"\n  bitrate = 2000000\n"
                                     "  fir_freq = 0\n}\n")
                          .arg(name, quoted(room.id), quoted(room.pin));
        textRooms += QStringLiteral("%1: {\n  description = %2\n  pin = %3\n  is_private = true\n}\n")
                         .arg(name, quoted(room.id), quoted(room.pin));
    }
    return writeFile(m_dir.filePath(QStringLiteral("janus.jcfg")), general, error)
        && writeFile(m_dir.filePath(QStringLiteral("janus.transport.websockets.jcfg")), websockets, error)
        && writeFile(m_dir.filePath(QStringLiteral("janus.plugin.videoroom.jcfg")), videoRooms, error)
        && writeFile(m_dir.filePath(QStringLiteral("janus.plugin.textroom.jcfg")), textRooms, error);
}

bool JanusServer::launch(QString* error)
{
    m_process = std::make_unique<ParentBoundProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(ipProgram(),
        {QStringLiteral("netns"), QStringLiteral("exec"), m_serverNs, janusProgram(), QStringLiteral("-F"),
            m_dir.path(), QStringLiteral("-C"), m_dir.filePath(QStringLiteral("janus.jcfg"))});
    if (!m_process->waitForStarted(kStopTimeoutMs)) {
        *error = QStringLiteral("janus did not start: %1").arg(m_process->errorString());
        m_process.reset();
        return false;
    }
    // Ready once its WebSocket server listens (it says so).
    QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired()) {
        if (output().contains(QLatin1String("WebSockets thread started")))
            return true;
        if (m_process->state() != QProcess::Running)
            break;
        m_process->waitForReadyRead(100);
    }
    *error = QStringLiteral("janus did not get ready: %1").arg(output().right(4000));
    stop();
    return false;
}

void JanusServer::stop()
{
    if (!m_process)
        return;
    output();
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

void JanusServer::kill()
{
    if (!m_process)
        return;
    output();
    m_process->kill();
    m_process->waitForFinished(kStopTimeoutMs);
    m_output += QString::fromUtf8(m_process->readAll());
    m_process.reset();
}

bool JanusServer::restart(QString* error)
{
    stop();
    return start(error);
}

void JanusServer::tearDown()
{
    stop();
    removeNetwork();
}

bool JanusServer::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

qint64 JanusServer::pid() const
{
    return isRunning() ? m_process->processId() : 0;
}

void JanusServer::prepareMemberProcess(
    QProcess& process, const QString& program, const QStringList& arguments) const
{
    process.setProgram(ipProgram());
    process.setArguments(
        QStringList {QStringLiteral("netns"), QStringLiteral("exec"), m_memberNs, program} + arguments);
}

void JanusServer::exportToEnvironment() const
{
    qputenv("NORVALE_LIVE_JANUS_URL", url().toUtf8());
}

QString JanusServer::output() const
{
    if (m_process)
        m_output += QString::fromUtf8(m_process->readAll());
    return m_output;
}
