#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <memory>

// A private Janus media server for one test (or one local run): the Debian janus with a generated
// configuration (the video room and text room plugins and the WebSocket transport only, no STUN,
// a fixed RTP port range, a short session time-out) in a network of its own. Janus gathers no ICE
// candidates on loopback, so the server lives in one network namespace and the members in a second,
// joined by a veth pair with 198.18.0.0/15 addresses and no route anywhere else. The namespaces'
// names carry this process's pid and are removed by the destructor; those of dead processes are
// removed when a new fixture starts. Needs root (ip netns).
//
// The rooms are closed as a deployment's must be. Every request needs a member credential that the
// operator's side registered (the core's stored tokens, Admin API over a Unix socket only this side
// reaches): without one the server opens no session at all. Rooms are made at start through the
// Admin API with the room-creation key (admin_key), each with a secret of its own, private (never
// listed), admitting only the credentials in its allowed list (video and text room alike);
// receiving needs the private id of a publisher in the same room, and edit, moderate, kick,
// destroy, the allowed list and recording take the room's secret. The secrets are written to a
// file readable by the server's owner only (secretsFile()); no client ever holds one.
// A publisher's id is the member's uid, unique in its room: nobody can publish under the id of a
// member who is there. Janus binds no credential to an id or a display name.
class JanusServer
{
public:
    struct Room
    {
        QString id;
        QStringList credentials;
        QString secret;
    };

    JanusServer();
    ~JanusServer();
    JanusServer(const JanusServer&) = delete;
    JanusServer& operator=(const JanusServer&) = delete;

    // Why the fixture cannot run here (not root, no ip, no janus); empty when it can.
    static QString unavailableReason();
    // Removes the namespaces (and ends the processes in them) left by processes that are gone.
    static void removeStaleNetworks();

    // A room of both plugins (video and text) admitting the member credentials given (the operator
    // server's); before start(). Ids and credentials are made of letters, digits, '-' and '_'
    // (false otherwise).
    bool addRoom(const QString& id, const QStringList& credentials = {});
    // Admits uid to room with a credential made here for that member of that room (an HMAC of both
    // under this server's own key) and returns it; registered at once while the server runs. Empty
    // when the room is unknown or the server refused it.
    QString admit(const QString& room, const QString& uid);
    // The server's secrets (Admin API secret, room-creation key, each room's secret), 0600.
    QString secretsFile() const;
    QString roomSecret(const QString& room) const;
    QString adminKey() const { return m_adminKey; }
    // Seconds without a request after which the server drops a session (before start()).
    void setSessionTimeoutSecs(int seconds) { m_sessionTimeoutSecs = seconds; }

    // Makes the network, writes the configuration and starts janus; false with the reason.
    bool start(QString* error = nullptr);
    // Ends janus politely (SIGTERM); the network stays for a restart.
    void stop();
    // Ends janus at once (SIGKILL), as a crash would.
    void kill();
    bool restart(QString* error = nullptr);
    // Stops janus and removes the network. The destructor does this too.
    void tearDown();
    bool isRunning() const;
    // The server's process id (0 when it is not running).
    qint64 pid() const;

    QString url() const;
    QString serverAddress() const { return QStringLiteral("198.18.0.1"); }
    QString memberAddress() const { return QStringLiteral("198.18.0.2"); }
    QString memberNamespace() const { return m_memberNs; }
    QString serverNamespace() const { return m_serverNs; }

    // Sets process up to run program inside the members' namespace (start it with QProcess::start()).
    void prepareMemberProcess(QProcess& process, const QString& program, const QStringList& arguments) const;
    // Points this process's channel (and its child processes) at the server: NORVALE_LIVE_JANUS_URL.
    void exportToEnvironment() const;
    QString output() const;

    // The ip program (iproute2).
    static QString ipProgram();

private:
    bool makeNetwork(QString* error);
    bool writeConfig(QString* error);
    bool launch(QString* error);
    // Registers the credentials and makes the rooms through the Admin API; false with the reason.
    bool makeRooms(QString* error);
    bool registerCredential(const Room& room, const QString& credential, bool roomExists, QString* error);
    // One Admin API request over the Unix socket; its answer, or an empty object and the reason.
    QJsonObject adminRequest(QJsonObject request, QString* error);
    void closeAdmin();
    void removeNetwork();

    QTemporaryDir m_dir;
    QVector<Room> m_rooms;
    int m_sessionTimeoutSecs = 10;
    QString m_adminSecret;
    QString m_adminKey;
    QByteArray m_credentialKey;
    int m_adminSocket = -1;
    quint64 m_adminTransactions = 0;
    QString m_serverNs;
    QString m_memberNs;
    QString m_serverLink;
    QString m_memberLink;
    bool m_networkUp = false;
    std::unique_ptr<QProcess> m_process;
    mutable QString m_output;
};

// A child process that ends when the process that started it ends (SIGKILL on parent death), so a
// crashed test leaves no server or member behind.
class ParentBoundProcess : public QProcess
{
public:
    using QProcess::QProcess;

protected:
    void setupChildProcess() override;
};
