#pragma once

#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <memory>

// A private mosquitto broker on a free loopback port for one test: a generated configuration
// (TCP_NODELAY, no persistence), started and waited for until it accepts connections, stopped when
// the fixture ends.
//
// By default the broker authenticates as scripts/run configures it for a deployment: mosquitto's
// dynamic-security plugin, no anonymous client, and each user a member with the role of
// BrokerAccess (its own topics only). The users added with addUser are members of every lesson; the
// operator's stand-in registers the logins it issues through the plugin's administrator (adminUser,
// adminPassword). Test watchers and injectors (RawMqtt without a user name) sign in as the observer,
// a test-only account that may read everything and write the classroom topics ("tp/#"), nothing
// under the signalling root. setOpen(true) runs the broker without any of this.
class MosquittoBroker
{
public:
    MosquittoBroker();
    ~MosquittoBroker();
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    // Makes the broker speak TLS only (call before start): a throw-away CA and a server certificate
    // for 127.0.0.1 are made with the openssl program. uri() then begins with "ssl://".
    bool enableTls(QString* error = nullptr);
    // The PEM file of the CA that signed the server certificate (empty without TLS).
    QString caFile() const { return m_caFile; }

    // A user the broker admits with this password (call before start or restart).
    void addUser(const QString& name, const QString& password);
    // Gives the login `name` (registered at start) a new password at once, as the operator does when
    // the account signs in elsewhere: its connections end, and it is admitted with the new one only.
    bool replacePassword(const QString& name, const QString& password, QString* error = nullptr);
    // Open: no password file and no ACL, every client may do anything (call before start).
    void setOpen(bool open) { m_open = open; }
    bool isOpen() const { return m_open; }
    // The dynamic-security administrator of a broker that is not open (made at the first start).
    static constexpr const char* kAdminUser = "norvale-admin";
    QString adminPassword() const { return m_adminPassword; }
    // The test-only account of watchers and injectors.
    static constexpr const char* kObserverUser = "norvale-observer";
    static constexpr const char* kObserverPassword = "observer-of-tests";

    // Starts the broker; false (with the reason in error) when it could not be made to listen
    // within a few seconds.
    bool start(QString* error = nullptr);
    // Stops the broker; every client connection drops. Safe to call when it is not running.
    void stop();
    // Starts it again on the same port (clients see their connection lost, then may reconnect).
    bool restart(QString* error = nullptr);
    // Freezes the broker (SIGSTOP) and lets it go on (SIGCONT): while frozen, connections stay
    // open but nothing is read or acknowledged. False when it is not running.
    bool pause();
    bool resume();

    // Points this process's transports (and the child processes it starts) at this broker: the
    // start-up settings im/mqtt_host and im/mqtt_port through their environment variables.
    void exportToEnvironment() const;

    bool isRunning() const;
    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    // "tcp://127.0.0.1:<port>"
    QString uri() const;
    // What the broker wrote so far (its log goes to stdout).
    QString output() const;

    // The mosquitto program: $NORVALE_MOSQUITTO, else mosquitto on the PATH or in /usr/sbin.
    static QString executable();

private:
    bool launch(quint16 port, QString* error);
    // Makes the dynamic-security file at the first start and returns the configuration lines that
    // use it.
    bool writeAccessFiles(QString* configLines, QString* error);
    // Registers the observer and the users of addUser through the plugin's administrator.
    bool registerUsers(QString* error);
    void makeReadableByBroker(const QStringList& paths);
    bool waitUntilAccepting(int timeoutMs) const;

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    mutable QString m_output;
    QString m_caFile;
    QString m_certFile;
    QString m_keyFile;
    bool m_open = false;
    QVector<QPair<QString, QString>> m_users;
    QString m_adminPassword;
    // What the plugin was told so far (it keeps it across restarts).
    QVector<QPair<QString, QString>> m_registered;
    bool m_observerRegistered = false;
};
