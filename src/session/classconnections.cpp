/*
 * Runs the two connections as separate chains of events. login() starts both, a success report
 * leads to a join, and a failure or drop goes through relogin() or reloginMqtt() to that
 * connection's ReloginBackoff, whose callback logs in again with the kept lesson. m_left is the
 * gate they share: leave() raises it before it touches the transports, and later reports check it
 * before they join or schedule. m_reEnterPending marks a re-entry that waits for its MQTT logout.
 */
#include "session/classconnections.h"

#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "mgr/actionlog.h"
#include "mgr/http/httpmgr.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"

#include <QtDebug>

// ---- the program's transports ----

void ImClassTransport::imLogin(const QString& uid, const QString& key)
{
    Singleton<AgoraIMSdk>::instance()->login(uid, key);
}

void ImClassTransport::imLogout()
{
    Singleton<AgoraIMSdk>::instance()->logout();
}

void ImClassTransport::imJoinChannel(const QString& channel)
{
    Singleton<AgoraIMSdk>::instance()->joinChannel(channel);
}

void ImClassTransport::imLeaveChannel()
{
    Singleton<AgoraIMSdk>::instance()->leaveChannel();
}

void ImClassTransport::mqttLogin(const QString& classId, const QString& uid, const QString& password)
{
    Singleton<MqttImSdk>::instance()->login(classId, uid, password);
}

void ImClassTransport::mqttLogout()
{
    Singleton<MqttImSdk>::instance()->logout();
}

void ImClassTransport::mqttJoinChannel(const QString& classId, const QString& uid)
{
    Singleton<MqttImSdk>::instance()->joinChannel(classId, uid);
}

void ImClassTransport::mqttLeaveChannel()
{
    Singleton<MqttImSdk>::instance()->leaveChannel();
}

bool ImClassTransport::mqttIsConnected()
{
    return Singleton<MqttImSdk>::instance()->isConnected();
}

bool ImClassTransport::mqttIsInChannel()
{
    return Singleton<MqttImSdk>::instance()->isInChannel();
}

QString ImClassTransport::mqttPassword()
{
    return HttpMgr::instance()->getPhpSessionId();
}

// ---- the connections ----

ClassConnections::ClassConnections(
    std::unique_ptr<ClassTransport> transport, const ReloginBackoff::TimerFactory& timers, QObject* parent)
    : QObject(parent)
    , m_transport(transport ? std::move(transport) : std::make_unique<ImClassTransport>())
{
    // The callbacks run when a wait ends, not when it is scheduled, and read the lesson and key
    // from the members at that moment.
    m_imBackoff = new ReloginBackoff(
        QStringLiteral("agora im"), [this] { imRelogin(); }, timers, this);
    m_mqttBackoff = new ReloginBackoff(
        QStringLiteral("mqtt"), [this] { mqttRelogin(); }, timers, this);
}

ClassConnections::~ClassConnections()
{
    // The backoffs are children of this object and are deleted only in the QObject destructor,
    // after m_transport is gone. Stopping them here keeps a late callback from using it.
    m_imBackoff->stop();
    m_mqttBackoff->stop();
}

void ClassConnections::login(LessonPtr lesson, const QString& sigKey)
{
    // Stored first, because classId() and ownUid() below read it.
    m_lesson = std::move(lesson);
    const QString classId = this->classId();
    const QString uid = ownUid();
    m_sigKey = sigKey;
    // Must be lowered before the logins start, or their success reports would join nothing.
    m_left = false;
    m_imBackoff->restart();
    m_mqttBackoff->restart();
    qInfo("im:loginIM");
    m_transport->imLogin(uid, sigKey);
    qInfo("im:login MQTT IM");
    m_transport->mqttLogin(classId, uid, m_transport->mqttPassword());
}

void ClassConnections::leave()
{
    // Raised before the logouts, since they may bring a disconnect report that would otherwise
    // schedule a relogin.
    m_left = true;
    m_imBackoff->stop();
    m_mqttBackoff->stop();
    m_transport->imLeaveChannel();
    m_transport->imLogout();
    // Topics are left before the connection is closed. ClassTransport has state queries only for
    // MQTT, so the signalling calls above are made unconditionally.
    if (m_transport->mqttIsInChannel())
        m_transport->mqttLeaveChannel();
    if (m_transport->mqttIsConnected())
        m_transport->mqttLogout();
}

void ClassConnections::reEnter()
{
    // Set before the logout is asked for: a transport that reports at once would otherwise find no
    // re-entry pending. The signalling connection stays as it is.
    m_reEnterPending = true;
    qInfo("<reEnterClassroom> start logout mqtt");
    if (m_transport->mqttIsInChannel())
        m_transport->mqttLeaveChannel();
    if (m_transport->mqttIsConnected())
        m_transport->mqttLogout();
}

void ClassConnections::onImLoginSuccess(uint32_t uid, int fd)
{
    Q_UNUSED(uid)
    Q_UNUSED(fd)
    qInfo("im:slot_onImLoginSuccess");
    if (m_left) {
        qInfo("im: login success after the lesson was left, no channel joined");
        return;
    }
    m_transport->imJoinChannel(classId());
}

void ClassConnections::onImLoginFailed(int ecode)
{
    qCritical("im:slot_onImLoginFailed,ecode:%d", ecode);
    relogin();
}

void ClassConnections::onImDisconnected(int ecode)
{
    qCritical("slot_onDisconnected ecode:%d", ecode);
    relogin();
}

void ClassConnections::onImNormalLogout()
{
    // A logout that was asked for needs no relogin, unlike onImDisconnected().
    qWarning("normal logout");
}

void ClassConnections::onMqttLoginSuccess(const QString& uid)
{
    if (m_left) {
        qInfo("mqtt: login success after the lesson was left, no topics joined");
        return;
    }
    // Joins under the uid the report names, not under ownUid().
    m_transport->mqttJoinChannel(classId(), uid);
}

void ClassConnections::onMqttLoginFailure(int errCode, const QString& errMsg)
{
    qWarning().noquote() << QStringLiteral("mqtt login failure, code:%1, msg:%2").arg(errCode).arg(errMsg);
    reloginMqtt();
}

void ClassConnections::onMqttLogoutSuccess(const QString& uid)
{
    Q_UNUSED(uid)
    if (!m_reEnterPending)
        return;
    qInfo("<reEnterClassroom> logout mqtt success.");
    // Lowered before anyone is told, so that a listener which starts another re-entry straight
    // away does not have its flag wiped here.
    m_reEnterPending = false;
    Singleton<SignalQueueMgr>::instance()->signalReEnterClassroom();
    emit signal_reEnterReady();
}

void ClassConnections::onMqttConnectionLost(const QString& lostCause)
{
    qCritical().noquote() << QStringLiteral("connect lost, cause:%1").arg(lostCause);
    reloginMqtt();
}

void ClassConnections::relogin()
{
    // Checked here and not in the callers, so it also covers a direct call of this public method.
    if (m_left) {
        qInfo("relogin: the lesson was left, no agora im relogin");
        return;
    }
    qWarning("relogin");
    ActionLog::instance()->NormalInfo(
        QStringLiteral("sig_relogin"), QStringLiteral("{uid:%1}").arg(ownUid()));
    m_imBackoff->schedule();
}

void ClassConnections::reloginMqtt()
{
    if (m_left) {
        qInfo("reloginMqtt: the lesson was left, no mqtt relogin");
        return;
    }
    qWarning("reloginMqtt");
    m_mqttBackoff->schedule();
}

void ClassConnections::imRelogin()
{
    qWarning("start agora im relogin");
    // Reads m_sigKey only now, so a key renewed during the wait is the one used.
    m_transport->imLogin(ownUid(), m_sigKey);
    qWarning("end agora im relogin");
}

void ClassConnections::mqttRelogin()
{
    qWarning("start mqtt relogin");
    // The password is asked for again on each attempt, because a later API login may have changed
    // the session id.
    m_transport->mqttLogin(classId(), ownUid(), m_transport->mqttPassword());
    qWarning("end mqtt relogin");
}
