#pragma once

#include "session/classconnections.h"

#include <QObject>
#include <QString>
#include <memory>

// This process's two message connections run as the class page runs them: a ClassConnections on
// the program's transports, with the transports' reports wired to it as the page wires them. So a
// test (or a helper process) meets a broker outage with the client's own relogins. The MQTT
// password is given, as tests do not sign in at the operator's API.
class LessonConnections : public QObject
{
    Q_OBJECT
public:
    explicit LessonConnections(const QString& mqttPassword, QObject* parent = nullptr);
    ~LessonConnections() override;

    // Logs in to both services for the lesson classId as uid (the signalling service with sigKey);
    // the channel and topics are joined once logged in. AgoraIMSdk::init() and MqttImSdk::init()
    // come first.
    void enter(const QString& classId, const QString& uid, const QString& sigKey);
    void leave();
    ClassConnections* connections() const { return m_connections.get(); }

private:
    std::unique_ptr<ClassConnections> m_connections;
};
