#pragma once

#include "support/helperprocess.h"

#include <QJsonArray>
#include <QProcessEnvironment>
#include <QString>

class MosquittoBroker;

// Another classroom client in a child process (the imclient helper, or another helper of the same
// line protocol): commands go to it as JSON lines, its signals come back as events {name, args}. It
// inherits this process's environment unless given one, so it talks to the same broker. Its waits
// turn this process's event loop, 10 s unless told.
class ImPeer : public HelperProcess
{
public:
    // What a peer signs in with: its signalling key and its MQTT password.
    static constexpr const char* kSignallingKey = "signalling-key";
    static constexpr const char* kMqttPassword = "session";
    // Lets a peer with this uid sign in at broker: its signalling account and its MQTT user (call
    // before the broker starts).
    static void admit(MosquittoBroker& broker, const QString& uid);

    // helper: the child program, imclient or another helper that speaks the same line protocol.
    explicit ImPeer(const QString& helper = QStringLiteral("imclient"));

    // Starts the helper and waits until it is ready. With an environment, the helper gets exactly
    // that one instead of this process's.
    bool start();
    bool start(const QProcessEnvironment& environment);

    // Steps every test repeats; each waits (bounded) for its outcome and says whether it came.
    // The signed-in user and the lesson of the member list.
    // With members ([{"uid", "type"}]), also the lesson's member list (only members' joins are
    // answered).
    void setUser(const QString& uid, const QString& classId, const QJsonArray& members = QJsonArray());
    // Signalling: init and login as account, then join channel unless it is empty.
    bool enterSignalling(const QString& account, const QString& channel);
    // MQTT: init, login and join the lesson classId as uid (both subscriptions done).
    bool enterMqttLesson(const QString& uid, const QString& classId);
    // Both: signalling (logged in as uid, in the channel classId), then MQTT.
    bool enterLesson(const QString& uid, const QString& classId);

private:
    QString m_helper;
};
