#pragma once

#include "session/lessoncontext.h"
#include "session/reloginbackoff.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

// What the lesson's two message connections offer the class page: the signalling service and the
// MQTT broker. The program's one (ImClassTransport) calls the transports' singletons; tests put a
// recorder in its place.
class ClassTransport
{
public:
    virtual ~ClassTransport() = default;

    virtual void imLogin(const QString& uid, const QString& key) = 0;
    virtual void imLogout() = 0;
    virtual void imJoinChannel(const QString& channel) = 0;
    virtual void imLeaveChannel() = 0;

    virtual void mqttLogin(const QString& classId, const QString& uid, const QString& password) = 0;
    virtual void mqttLogout() = 0;
    virtual void mqttJoinChannel(const QString& classId, const QString& uid) = 0;
    virtual void mqttLeaveChannel() = 0;
    virtual bool mqttIsConnected() = 0;
    virtual bool mqttIsInChannel() = 0;
    // The broker password: the web session id of the last API login (may be empty).
    virtual QString mqttPassword() = 0;
};

// AgoraIMSdk, MqttImSdk and the session id kept by HttpMgr.
class ImClassTransport : public ClassTransport
{
public:
    void imLogin(const QString& uid, const QString& key) override;
    void imLogout() override;
    void imJoinChannel(const QString& channel) override;
    void imLeaveChannel() override;
    void mqttLogin(const QString& classId, const QString& uid, const QString& password) override;
    void mqttLogout() override;
    void mqttJoinChannel(const QString& classId, const QString& uid) override;
    void mqttLeaveChannel() override;
    bool mqttIsConnected() override;
    bool mqttIsInChannel() override;
    QString mqttPassword() override;
};

// The lesson's signalling and MQTT connections as the class page runs them: both logins at the
// start (neither awaited), the channel and topic joins once logged in, a relogin with a growing wait
// (ReloginBackoff) whenever a login fails or a connection drops, the re-entry through an MQTT
// logout, and the leave. Leaving stops both relogin timers; a report that arrives after the leave
// (a late login success, a drop caused by the logout itself) joins or schedules nothing.
//
// The page connects the transports' signals to its slots, which call the on* operations here.
class ClassConnections : public QObject
{
    Q_OBJECT
public:
    explicit ClassConnections(std::unique_ptr<ClassTransport> transport,
        const ReloginBackoff::TimerFactory& timers = {}, QObject* parent = nullptr);
    ~ClassConnections() override;

    // Logs in to both services for lesson as its signed-in user, the signalling service with sigKey;
    // the lesson is kept for the relogins.
    void login(LessonPtr lesson, const QString& sigKey);
    // The signalling key of the next relogin (a renewed key).
    void setSigKey(const QString& sigKey) { m_sigKey = sigKey; }
    QString sigKey() const { return m_sigKey; }

    // Leaves the signalling channel and logs out, then leaves the MQTT topics if joined and logs out
    // if connected; stops both relogins first.
    void leave();

    // Re-entry: logs out of MQTT; once the logout is confirmed the hub is told to re-enter.
    void reEnter();
    bool isReEnterPending() const { return m_reEnterPending; }

    // Reports of the transports.
    void onImLoginSuccess(uint32_t uid, int fd);
    void onImLoginFailed(int ecode);
    void onImDisconnected(int ecode);
    void onImNormalLogout();
    void onMqttLoginSuccess(const QString& uid);
    void onMqttLoginFailure(int errCode, const QString& errMsg);
    void onMqttLogoutSuccess(const QString& uid);
    void onMqttConnectionLost(const QString& lostCause);

    // Schedule a relogin (the wait is logged).
    void relogin();
    void reloginMqtt();

    ReloginBackoff* imBackoff() const { return m_imBackoff; }
    ReloginBackoff* mqttBackoff() const { return m_mqttBackoff; }
    ClassTransport* transport() const { return m_transport.get(); }
    QString classId() const { return lessonClassId(m_lesson); }
    QString ownUid() const { return m_lesson ? m_lesson->ownUid() : QString(); }

signals:
    // The MQTT logout of a re-entry is done (the hub has been told).
    void signal_reEnterReady();

private:
    void imRelogin();
    void mqttRelogin();

    std::unique_ptr<ClassTransport> m_transport;
    ReloginBackoff* m_imBackoff = nullptr;
    ReloginBackoff* m_mqttBackoff = nullptr;
    LessonPtr m_lesson;
    QString m_sigKey;
    bool m_left = false;
    bool m_reEnterPending = false;
};
