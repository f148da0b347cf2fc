/*
 * Runs a media server for tests in a network of its own: two network namespaces joined by a veth
 * pair, one for the server and one for the member processes. start() goes from the checks to the
 * network, the configuration, the process and the rooms, and stops at the first problem. Rooms and
 * credentials are kept in m_rooms, so they can be made anew after a restart, while admit() on a
 * running server registers over the Admin API at once. stop() and kill() leave the network up;
 * tearDown() removes it after the server.
 */
#include "support/janusserver.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kCommandTimeoutMs = 10000;
constexpr int kStartTimeoutMs = 15000;
constexpr int kStopTimeoutMs = 5000;
constexpr int kWebSocketPort = 8188;
constexpr int kAdminTimeoutMs = 5000;
const char* const kVideoRoom = "janus.plugin.videoroom";
const char* const kTextRoom = "janus.plugin.textroom";
const char* const kPluginFolder = "/usr/lib/x86_64-linux-gnu/janus";

// Numbers the fixtures of this process, so that two of them get different namespace and link
// names.
QAtomicInt instanceCounter;

// Runs ip with arguments, bounded in time; false with what it said.
bool runIp(const QStringList& arguments, QString* error = nullptr, QString* out = nullptr)
{
    QProcess ip;
    ip.setProcessChannelMode(QProcess::MergedChannels);
    ip.start(JanusServer::ipProgram(), arguments);
    // A program that could not be started ends here too, since waitForFinished() returns false for
    // it.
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

// The usual folder is taken when it exists; otherwise the last folder under /usr/lib that has a
// janus folder in it. When there is none, the usual path is returned all the same.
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
    // The backslashes go first: in the other order, those put before the quotes would be doubled
    // again.
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Writes a file that only its owner reads: the configuration holds the server's secrets.
bool writeFile(const QString& path, const QString& text, QString* error)
{
    // The order of the three conditions matters: opening creates the file, then its permissions
    // are narrowed, and only then does the text go in. error must not be null.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(text.toUtf8()) < 0) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

QString randomSecret()
{
    // The 24 bytes are filled as 6 words of 32 bits, so the size must stay a multiple of 4 or the
    // last bytes would be left unset. The result is 48 hex digits, which need no escaping in the
    // configuration.
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

bool plainName(const QString& text)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,256}$"));
    return plain.match(text).hasMatch();
}

// The plugin's own answer inside a "message_plugin" reply: its error, or nothing.
QString pluginError(const QJsonObject& reply)
{
    // Two layers can refuse: the server itself, whose reply is then not "success", and the plugin,
    // whose refusal travels as "error_code" inside a successful reply. Either way the result is
    // the code and the text.
    if (reply.value("janus").toString() != QLatin1String("success")) {
        const QJsonObject error = reply.value("error").toObject();
        return QStringLiteral("%1 %2").arg(error.value("code").toInt()).arg(error.value("reason").toString());
    }
    const QJsonObject response = reply.value("response").toObject();
    if (response.contains("error_code"))
        return QStringLiteral("%1 %2")
            .arg(response.value("error_code").toInt())
            .arg(response.value("error").toString());
    return QString();
}

QString janusProgram()
{
    // A path from the environment wins and is used as it stands; a wrong one shows in launch(),
    // not in unavailableReason(). The search after it looks only in the folders listed, not in
    // PATH.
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
    // The command name stands in parentheses and may itself hold spaces or a ")", so the state
    // letter is found from the last one: in "42 (a) b) S 1" it is the S, two places further on.
    const int end = text.lastIndexOf(')');
    return end >= 0 && text.size() > end + 2 && text.at(end + 2) != 'Z' && text.at(end + 2) != 'X';
}

} // namespace

// Runs in the child between fork and exec. The setting outlives the exec, so the server is killed
// when the thread that started it ends, even if the test crashes and no destructor runs.
void ParentBoundProcess::setupChildProcess()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

JanusServer::JanusServer()
{
    // The process id and the counter keep the names apart and tell removeStaleNetworks() whose
    // they are: the second fixture of process 4321 gets nvj4321x1s and nvj4321x1m. Linux allows a
    // link name 15 characters; "nvs", a process id of 7 digits and the "x" take 11 of them.
    const QString tag = QStringLiteral("%1x%2")
                            .arg(QCoreApplication::applicationPid())
                            .arg(instanceCounter.fetchAndAddRelaxed(1));
    m_serverNs = QStringLiteral("nvj%1s").arg(tag);
    m_memberNs = QStringLiteral("nvj%1m").arg(tag);
    m_serverLink = QStringLiteral("nvs%1").arg(tag);
    m_memberLink = QStringLiteral("nvm%1").arg(tag);
    // Drawn once per fixture, so a restarted server has the same secrets and the members'
    // credentials stay the same.
    m_adminSecret = randomSecret();
    m_adminKey = randomSecret();
    m_credentialKey = randomSecret().toLatin1();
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
    // A failed listing is no error for the caller: nothing is cleaned up then, and start() goes
    // on.
    if (!runIp({QStringLiteral("netns"), QStringLiteral("list")}, nullptr, &list))
        return;
    static const QRegularExpression name(QStringLiteral("^(nvj(\\d+)x\\d+[sm])\\b"));
    const QStringList lines = list.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = name.match(line.trimmed());
        if (!match.hasMatch())
            continue;
        // Networks of a test that still runs, this one included, are left alone, so tests can run
        // side by side. If the process id has since gone to another program, the leftover just
        // stays for a later run.
        if (processAlive(match.captured(2)))
            continue;
        const QString ns = match.captured(1);
        QString pids;
        // What still runs inside is killed before the name is deleted, because a network namespace
        // lives on as long as a process is in it.
        if (runIp({QStringLiteral("netns"), QStringLiteral("pids"), ns}, nullptr, &pids)) {
            const QStringList inside = pids.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString& inner : inside) {
                const int process = inner.trimmed().toInt();
                // toInt() gives 0 for text that is not a number, and kill() with 0 or a negative
                // id would reach whole groups of processes.
                if (process > 1)
                    ::kill(process, SIGKILL);
            }
        }
        runIp({QStringLiteral("netns"), QStringLiteral("delete"), ns});
    }
}

// Only notes the room; makeRooms() creates it at the next start, also when the server is running
// now. A second room with the same id is refused, because the other methods look rooms up by id.
bool JanusServer::addRoom(const QString& id, const QStringList& credentials)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (!plain.match(id).hasMatch() || !std::all_of(credentials.begin(), credentials.end(), plainName))
        return false;
    for (const Room& room : qAsConst(m_rooms)) {
        if (room.id == id)
            return false;
    }
    m_rooms.append(Room {id, credentials, randomSecret()});
    return true;
}

QString JanusServer::admit(const QString& roomId, const QString& uid)
{
    for (Room& room : m_rooms) {
        if (room.id != roomId)
            continue;
        // A keyed hash of room and uid, so the same member gets the same credential at each call.
        // The newline keeps the pairs apart: room "a" with uid "bc" and room "ab" with uid "c"
        // would otherwise hash the same text.
        const QString credential = QString::fromLatin1(QMessageAuthenticationCode::hash(
            (roomId + QLatin1Char('\n') + uid).toUtf8(), m_credentialKey, QCryptographicHash::Sha256)
                                                           .toHex());
        if (room.credentials.contains(credential))
            return credential;
        room.credentials.append(credential);
        QString error;
        // While the server is down the credential is only noted, and makeRooms() registers it with
        // the others at the next start.
        if (isRunning() && !registerCredential(room, credential, true, &error)) {
            qWarning().noquote() << "janus fixture: member" << uid << "not admitted to" << roomId << ":"
                                 << error;
            return QString();
        }
        return credential;
    }
    return QString();
}

QString JanusServer::secretsFile() const
{
    return m_dir.filePath(QStringLiteral("secrets"));
}

QString JanusServer::roomSecret(const QString& id) const
{
    for (const Room& room : m_rooms) {
        if (room.id == id)
            return room.secret;
    }
    return QString();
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
    // The network outlives stop(), so a restart skips this part and member processes keep their
    // namespace and the server's address. A network made only in part is removed at once, which
    // lets the next start() begin from nothing.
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
    // The order matters: the veth pair needs both namespaces, the addresses need the links, and
    // the address mode must be set before the links go up, since IPv6 would make its link-local
    // address then. A /30 has two usable addresses, one for each end. Loopback is down in a new
    // namespace, hence the steps for "lo".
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
    // The results are not looked at: after a failed makeNetwork(), one of the two namespaces may
    // never have been made.
    runIp({QStringLiteral("netns"), QStringLiteral("delete"), m_memberNs});
    m_networkUp = false;
}

bool JanusServer::writeConfig(QString* error)
{
    const QString folder = m_dir.path();
    const QString adminSocket = m_dir.filePath(QStringLiteral("admin.sock"));
    // The path and its ending zero must fit into sun_path, which has 108 bytes on Linux: 107 pass,
    // 108 are refused. adminRequest() copies the path without a length check of its own and relies
    // on this one.
    if (adminSocket.toLocal8Bit().size() >= int(sizeof(sockaddr_un::sun_path))) {
        *error = QStringLiteral("the folder's path is too long for the Admin API socket: ") + folder;
        return false;
    }
    // Every request needs a credential the operator's side registered (stored tokens); the Admin
    // API, which registers them, listens only on a Unix socket in this private folder.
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
            "  token_auth = true\n"
            "  admin_secret = %9\n"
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
            "  disable = \"libjanus_http.so,libjanus_mqtt.so,libjanus_nanomsg.so,libjanus_rabbitmq.so\"\n"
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
              .arg(quoted(m_serverLink), quoted(m_adminSecret));
    // The members' way in: plain WebSocket on the server's private address. The Admin API is
    // switched off on this transport.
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
    // The other way round: this transport carries the Admin API and no client traffic.
    // SOCK_SEQPACKET keeps the borders between messages, so adminRequest() can take one recv() as
    // one whole reply; its socket must have the same type.
    const QString unixSockets = QStringLiteral("general: {\n"
                                               "  enabled = false\n"
                                               "}\n"
                                               "admin: {\n"
                                               "  admin_enabled = true\n"
                                               "  admin_path = %1\n"
                                               "  admin_type = \"SOCK_SEQPACKET\"\n"
                                               "}\n")
                                    .arg(quoted(adminSocket));
    // Rooms are made by the operator's side alone (admin_key), at start through the Admin API: a
    // room of the configuration file can have no allowed list.
    const QString videoRooms = QStringLiteral("general: {\n  admin_key = %1\n  lock_rtp_forward = true\n"
                                              "  string_ids = true\n}\n")
                                   .arg(quoted(m_adminKey));
    // string_ids is on in both plugins, because the room ids are texts and the same id is used in
    // each.
    const QString textRooms
        = QStringLiteral("general: {\n  admin_key = %1\n  string_ids = true\n}\n").arg(quoted(m_adminKey));
    QString secrets = QStringLiteral("# The media server's secrets; no client holds any of them.\n"
                                     "admin_secret %1\nadmin_key %2\n")
                          .arg(m_adminSecret, m_adminKey);
    for (const Room& room : qAsConst(m_rooms))
        secrets += QStringLiteral("room %1 secret %2\n").arg(room.id, room.secret);
    // The server looks for the files of its transports and plugins under these names in
    // configs_folder. The chain ends at the first write that fails, and error then names that
    // file.
    return writeFile(secretsFile(), secrets, error)
        && writeFile(m_dir.filePath(QStringLiteral("janus.jcfg")), general, error)
        && writeFile(m_dir.filePath(QStringLiteral("janus.transport.websockets.jcfg")), websockets, error)
        && writeFile(m_dir.filePath(QStringLiteral("janus.transport.pfunix.jcfg")), unixSockets, error)
        && writeFile(m_dir.filePath(QStringLiteral("janus.plugin.videoroom.jcfg")), videoRooms, error)
        && writeFile(m_dir.filePath(QStringLiteral("janus.plugin.textroom.jcfg")), textRooms, error);
}

bool JanusServer::makeRooms(QString* error)
{
    for (const Room& room : qAsConst(m_rooms)) {
        // Credentials come before the room: false says that there is no room yet, so only the
        // token is registered here, and the allowed list goes along with the "create" request
        // below.
        for (const QString& credential : room.credentials) {
            if (!registerCredential(room, credential, false, error))
                return false;
        }
        QJsonArray allowed;
        for (const QString& credential : room.credentials)
            allowed.append(credential);
        // The part both plugins share. With "permanent" false the room is not written into the
        // configuration, so a restarted server comes up without rooms and this method has to make
        // them again.
        const QJsonObject common {{"request", "create"}, {"room", room.id}, {"admin_key", m_adminKey},
            {"secret", room.secret}, {"is_private", true}, {"allowed", allowed}, {"permanent", false},
            {"description", room.id}, {"transaction", QStringLiteral("create-") + room.id}};
        // Only the video room has media settings. The bitrate is in bits per second, so 2000000
        // caps a publisher at 2 Mbit/s, and fir_freq 0 turns the regular keyframe requests off.
        QJsonObject video = common;
        video.insert("require_pvtid", true);
        video.insert("lock_record", true);
        video.insert("publishers", 16);
        video.insert("audiocodec", "opus");
        video.insert("videocodec", "vp8");
        video.insert("bitrate", 2000000);
        video.insert("fir_freq", 0);
        // Each lesson gets two rooms with the same id, secret and allowed list, one in each
        // plugin.
        for (const auto& [plugin, body] :
            {std::make_pair(kVideoRoom, video), std::make_pair(kTextRoom, common)}) {
            const QJsonObject reply = adminRequest(
                {{"janus", "message_plugin"}, {"plugin", QLatin1String(plugin)}, {"request", body}}, error);
            // An empty reply means that the request itself failed, and error already tells why;
            // otherwise the answer inside the reply decides.
            const QString refused = reply.isEmpty() ? *error : pluginError(reply);
            if (!refused.isEmpty()) {
                *error = QStringLiteral("room %1 of %2 not made: %3")
                             .arg(room.id, QLatin1String(plugin), refused);
                return false;
            }
        }
    }
    return true;
}

bool JanusServer::registerCredential(
    const Room& room, const QString& credential, bool roomExists, QString* error)
{
    // The token lets a client use the server and these two plugins. Entering a room also takes a
    // place on the room's allowed list, which is the second step below.
    QJsonObject reply
        = adminRequest({{"janus", "add_token"}, {"token", credential},
                           {"plugins", QJsonArray {QLatin1String(kVideoRoom), QLatin1String(kTextRoom)}}},
            error);
    if (reply.isEmpty())
        return false;
    if (reply.value("janus").toString() != QLatin1String("success")) {
        *error = QStringLiteral("credential not registered: ") + pluginError(reply);
        return false;
    }
    if (!roomExists)
        return true;
    // The rooms were made with the list of that time, so a member who comes later is added to each
    // plugin's room. A refusal by the second plugin leaves the first one's entry in place.
    for (const char* plugin : {kVideoRoom, kTextRoom}) {
        reply = adminRequest(
            {{"janus", "message_plugin"}, {"plugin", QLatin1String(plugin)},
                {"request",
                    QJsonObject {{"request", "allowed"}, {"room", room.id}, {"secret", room.secret},
                        {"action", "add"}, {"allowed", QJsonArray {credential}},
                        {"transaction", QStringLiteral("allow-") + room.id}}}},
            error);
        const QString refused = reply.isEmpty() ? *error : pluginError(reply);
        if (!refused.isEmpty()) {
            *error = QStringLiteral("credential not allowed in room %1: %2").arg(room.id, refused);
            return false;
        }
    }
    return true;
}

QJsonObject JanusServer::adminRequest(QJsonObject request, QString* error)
{
    // One time limit for connecting and for the reply together, so a slow connection leaves less
    // time for the answer.
    QDeadlineTimer deadline(kAdminTimeoutMs);
    // The connection is kept from one request to the next. A failed send or a missing answer
    // closes it, and the next call then opens a new one.
    if (m_adminSocket < 0) {
        const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("admin.sock")));
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // The transport may still be starting: try again for a moment.
        while (m_adminSocket < 0 && !deadline.hasExpired()) {
            const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
            if (fd < 0)
                break;
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
                m_adminSocket = fd;
                break;
            }
            ::close(fd);
            QThread::msleep(20);
        }
        if (m_adminSocket < 0) {
            *error = QStringLiteral("the Admin API socket does not answer");
            return {};
        }
    }
    const QString transaction = QStringLiteral("admin-%1").arg(++m_adminTransactions);
    request.insert("transaction", transaction);
    request.insert("admin_secret", m_adminSecret);
    const QByteArray text = QJsonDocument(request).toJson(QJsonDocument::Compact);
    // MSG_NOSIGNAL turns writing to a server that has gone into an error here; otherwise SIGPIPE
    // would end the whole test.
    if (::send(m_adminSocket, text.constData(), size_t(text.size()), MSG_NOSIGNAL) != text.size()) {
        *error = QStringLiteral("the Admin API request was not sent");
        closeAdmin();
        return {};
    }
    // A reply has to fit in here: with SOCK_SEQPACKET, the part of a message that recv() has no
    // room for is lost.
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    while (!deadline.hasExpired()) {
        pollfd ready {m_adminSocket, POLLIN, 0};
        // Waits at least 1 ms. A time-out or an interrupted call goes back to the loop, where the
        // deadline decides.
        if (::poll(&ready, 1, int(qMax<qint64>(1, deadline.remainingTime()))) <= 0)
            continue;
        const ssize_t got = ::recv(m_adminSocket, buffer.data(), size_t(buffer.size()), 0);
        if (got <= 0)
            break;
        const QJsonObject reply = QJsonDocument::fromJson(buffer.left(int(got))).object();
        // Messages with another transaction are passed over, so an answer is only taken for the
        // request it belongs to.
        if (reply.value("transaction").toString() == transaction)
            return reply;
    }
    *error = QStringLiteral("no answer from the Admin API");
    // Closing also throws away an answer that comes too late, so the next request cannot meet it.
    closeAdmin();
    return {};
}

void JanusServer::closeAdmin()
{
    if (m_adminSocket >= 0)
        ::close(m_adminSocket);
    m_adminSocket = -1;
}

bool JanusServer::launch(QString* error)
{
    m_process = std::make_unique<ParentBoundProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // ip netns exec replaces itself with the program, so the process id and the signals sent
    // through m_process are those of janus, not of a wrapper.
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
        if (output().contains(QLatin1String("WebSockets thread started"))) {
            // The server counts as started only with its rooms made. If one is refused, the server
            // is stopped again, and error keeps the reason from makeRooms().
            if (makeRooms(error))
                return true;
            stop();
            return false;
        }
        // A server that ended by itself is not waited for until the deadline; the end of its
        // output goes into the error text.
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
    closeAdmin();
    if (!m_process)
        return;
    output();
    if (m_process->state() != QProcess::NotRunning) {
        // The server may shut down in order first; SIGKILL follows when it still runs after 5 s.
        m_process->terminate();
        if (!m_process->waitForFinished(kStopTimeoutMs)) {
            m_process->kill();
            m_process->waitForFinished(kStopTimeoutMs);
        }
    }
    // The last text is fetched before the process object goes, because output() answers from
    // m_output alone after that.
    m_output += QString::fromUtf8(m_process->readAll());
    m_process.reset();
}

// Ends the server without a shutdown of its own. The network and m_rooms stay, so start() can
// bring it back at the same address.
void JanusServer::kill()
{
    closeAdmin();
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
    // start() writes the configuration and makes the rooms again, so rooms added in the meantime
    // exist afterwards. The address stays the same, but the clients' sessions are gone.
    stop();
    return start(error);
}

void JanusServer::tearDown()
{
    // The server goes first, since it runs inside a namespace that is removed next.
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
    // The member's program runs behind ip in the members' namespace, from which the server's
    // address can be reached. Only program and arguments are set here; starting the process is
    // left to the caller.
    process.setProgram(ipProgram());
    process.setArguments(
        QStringList {QStringLiteral("netns"), QStringLiteral("exec"), m_memberNs, program} + arguments);
}

void JanusServer::exportToEnvironment() const
{
    // Sets the variable for this whole process; a child gets it only if it is started afterwards
    // with this environment.
    qputenv("NORVALE_LIVE_JANUS_URL", url().toUtf8());
}

QString JanusServer::output() const
{
    // readAll() empties the process's buffer, so new text is moved into m_output and each call
    // returns all the text so far, not just the latest part.
    if (m_process)
        m_output += QString::fromUtf8(m_process->readAll());
    return m_output;
}
