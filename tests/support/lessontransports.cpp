/*
 * Brings this process into a lesson's signalling channel and MQTT topics in two steps, login and
 * then join, working on the SDK singletons. Each step starts the requested transports together,
 * then runs the event loop until their success signals have come or the time limit is over. A step
 * that falls short leaves its reason in m_error, which a later success does not clear.
 */
#include "support/lessontransports.h"

#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "mgr/singleton.h"

#include <QSignalSpy>
#include <QTest>

LessonTransports::LessonTransports(
    const QString& classId, const QString& uid, const QString& signallingKey, const QString& mqttPassword)
    : m_classId(classId)
    , m_uid(uid)
    , m_signallingKey(signallingKey)
    , m_mqttPassword(mqttPassword)
{
}

bool LessonTransports::enter(int transports, int timeoutMs)
{
    // The limit holds for each step on its own, so the default of 15000 ms can add up to 30000 ms.
    // Join is not tried after a failed login.
    return logIn(transports, timeoutMs) && join(transports, timeoutMs);
}

bool LessonTransports::logIn(int transports, int timeoutMs)
{
    AgoraIMSdk* signalling = Singleton<AgoraIMSdk>::instance();
    MqttImSdk* mqtt = Singleton<MqttImSdk>::instance();
    if (transports & Signalling)
        signalling->init();
    if (transports & Mqtt)
        mqtt->init(m_uid);
    // The spies must exist before the login calls, or a success signalled from within such a call
    // would be missed.
    QSignalSpy mqttIn(mqtt, &MqttImSdk::signal_loginSuccess);
    QSignalSpy signallingIn(signalling, &AgoraIMSdk::signal_onLoginSuccess);
    if (transports & Mqtt)
        mqtt->login(m_classId, m_uid, m_mqttPassword);
    if (transports & Signalling)
        signalling->login(m_uid, m_signallingKey);
    const bool in = QTest::qWaitFor(
        [&] {
            // A transport that was not asked for counts as done, so its spy cannot hold up the
            // wait.
            return (!(transports & Mqtt) || !mqttIn.isEmpty())
                && (!(transports & Signalling) || !signallingIn.isEmpty());
        },
        timeoutMs);
    if (!in) {
        // When both transports are missing, the text names only MQTT.
        m_error = QStringLiteral("%1 did not log in as %2 within %3 ms")
                      .arg((transports & Mqtt) && mqttIn.isEmpty() ? QStringLiteral("MQTT")
                                                                   : QStringLiteral("signalling"))
                      .arg(m_uid)
                      .arg(timeoutMs);
    }
    return in;
}

bool LessonTransports::join(int transports, int timeoutMs)
{
    AgoraIMSdk* signalling = Singleton<AgoraIMSdk>::instance();
    MqttImSdk* mqtt = Singleton<MqttImSdk>::instance();
    QSignalSpy mqttJoined(mqtt, &MqttImSdk::signal_joinChannelSuccess);
    QSignalSpy signallingJoined(signalling, &AgoraIMSdk::signal_onChannelJoined);
    if (transports & Mqtt)
        mqtt->joinChannel(m_classId, m_uid);
    if (transports & Signalling)
        signalling->joinChannel(m_classId);
    // MQTT reports each of its two subscriptions.
    const bool joined = QTest::qWaitFor(
        [&] {
            // After one report a subscription is still outstanding, so the wait goes on until the
            // count is 2.
            return (!(transports & Mqtt) || mqttJoined.count() == 2)
                && (!(transports & Signalling) || !signallingJoined.isEmpty());
        },
        timeoutMs);
    if (!joined) {
        m_error = QStringLiteral("%1 did not join the lesson %2 within %3 ms")
                      .arg((transports & Mqtt) && mqttJoined.count() != 2 ? QStringLiteral("MQTT")
                                                                          : QStringLiteral("signalling"))
                      .arg(m_classId)
                      .arg(timeoutMs);
    }
    return joined;
}
