#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

class MosquittoBroker;

// Another classroom client in a child process (the imclient helper, or another helper of the same
// line protocol): commands go to it as JSON lines, its signals come back as events {name, args}. It
// inherits this process's environment unless given one, so it talks to the same broker.
class ImPeer
{
public:
    // What a peer signs in with: its signalling key and its MQTT password.
    static constexpr const char* kSignallingKey = "signalling-key";
    static constexpr const char* kMqttPassword = "session";
    // Lets a peer with this uid sign in at broker: its signalling account and its MQTT user (call
    // before the broker starts).
    static void admit(MosquittoBroker& broker, const QString& uid);

    struct Event
    {
        QString name;
        QJsonArray args;
    };
    using Match = std::function<bool(const Event&)>;

    // helper: the child program, imclient or another helper that speaks the same line protocol.
    explicit ImPeer(const QString& helper = QStringLiteral("imclient"));
    ~ImPeer();

    // A command line {"cmd": name, field: value...}.
    static QJsonObject command(
        const QString& name, std::initializer_list<QPair<QString, QJsonValue>> fields = {});

    // Starts the helper and waits until it is ready. With an environment, the helper gets exactly
    // that one instead of this process's.
    bool start();
    bool start(const QProcessEnvironment& environment);
    void send(const QJsonObject& command);

    // Steps every test repeats; each waits (bounded) for its outcome and says whether it came.
    // The signed-in user and the lesson of the member list.
    void setUser(const QString& uid, const QString& classId);
    // Signalling: init and login as account, then join channel unless it is empty.
    bool enterSignalling(const QString& account, const QString& channel);
    // MQTT: init, login and join the lesson classId as uid (both subscriptions done).
    bool enterMqttLesson(const QString& uid, const QString& classId);
    // Waits (bounded) until an event named name (and accepted by match) has arrived; events are
    // kept, so one that came earlier is found at once. Returns it, or an empty event on time-out.
    Event waitFor(const QString& name, int timeoutMs = 10000, const Match& match = {});
    // Events named name received so far.
    QVector<Event> events(const QString& name);
    // Ends the helper politely (its input closes).
    void stop();
    // Ends it at once with SIGKILL: its connections drop without any goodbye.
    void kill();
    QString errors() const;
    // The helper's process id (0 when it does not run).
    qint64 pid() const;

private:
    void readEvents();

    QString m_helper;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_pending;
    QVector<Event> m_events;
    QString m_stderr;
};
