/*
 * Connects the process-wide signalling and MQTT clients to one ClassConnections, so their login,
 * logout and connection-loss signals reach its handlers. enter() and leave() only pass the request
 * on; the outcome comes back later through the signals wired in the constructor. The password is
 * fixed when the object is built and handed out by the transport.
 */
#include "support/lessonconnections.h"

#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "mgr/singleton.h"
#include "support/testlesson.h"

namespace {
class TestClassTransport : public ImClassTransport
{
public:
    explicit TestClassTransport(const QString& password)
        : m_password(password)
    {
    }
    QString mqttPassword() override { return m_password; }

private:
    QString m_password;
};
} // namespace

LessonConnections::LessonConnections(const QString& mqttPassword, QObject* parent)
    : QObject(parent)
    , m_connections(std::make_unique<ClassConnections>(std::make_unique<TestClassTransport>(mqttPassword)))
{
    // The lambdas capture this plain pointer, so m_connections must keep the same object for as
    // long as they are connected; replacing it would leave them calling a deleted one. Passing
    // this as the context ties each connection to the wrapper, although both senders are
    // singletons that outlive it.
    ClassConnections* lesson = m_connections.get();
    AgoraIMSdk* signalling = Singleton<AgoraIMSdk>::instance();
    connect(signalling, &AgoraIMSdk::signal_onLoginSuccess, this,
        [lesson](uint32_t uid, int fd) { lesson->onImLoginSuccess(uid, fd); });
    connect(signalling, &AgoraIMSdk::signal_onLoginFailed, this,
        [lesson](int code) { lesson->onImLoginFailed(code); });
    connect(signalling, &AgoraIMSdk::signal_onNormalLogut, this, [lesson] { lesson->onImNormalLogout(); });
    connect(signalling, &AgoraIMSdk::signal_onDisconnected, this,
        [lesson](int code) { lesson->onImDisconnected(code); });
    MqttImSdk* mqtt = Singleton<MqttImSdk>::instance();
    connect(mqtt, &MqttImSdk::signal_loginSuccess, this,
        [lesson](const QString& uid) { lesson->onMqttLoginSuccess(uid); });
    connect(mqtt, &MqttImSdk::signal_loginFailure, this,
        [lesson](int code, const QString& message) { lesson->onMqttLoginFailure(code, message); });
    connect(mqtt, &MqttImSdk::signal_logoutSuccess, this,
        [lesson](const QString& uid) { lesson->onMqttLogoutSuccess(uid); });
    connect(mqtt, &MqttImSdk::signal_connectionLost, this,
        [lesson](const QString& cause) { lesson->onMqttConnectionLost(cause); });
}

LessonConnections::~LessonConnections() = default;

void LessonConnections::enter(const QString& classId, const QString& uid, const QString& sigKey)
{
    m_connections->login(testLesson(classId, uid, false), sigKey);
}

void LessonConnections::leave()
{
    m_connections->leave();
}
