#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A private mosquitto broker on a free loopback port for one test: a generated configuration
// (anonymous clients, TCP_NODELAY, no persistence), started and waited for until it accepts
// connections, stopped when the fixture ends.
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

    // Starts the broker; false (with the reason in error) when it could not be made to listen
    // within a few seconds.
    bool start(QString* error = nullptr);
    // Stops the broker; every client connection drops. Safe to call when it is not running.
    void stop();
    // Starts it again on the same port (clients see their connection lost, then may reconnect).
    bool restart(QString* error = nullptr);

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
    bool waitUntilAccepting(int timeoutMs) const;

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    mutable QString m_output;
    QString m_caFile;
    QString m_certFile;
    QString m_keyFile;
};
