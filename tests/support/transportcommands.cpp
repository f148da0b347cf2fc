/*
 * Connects a line-based command channel to the two messaging singletons: named commands become
 * calls on them, and their success signals become reported events. A true result from run means
 * only that the command was recognised; whether it worked shows later in a report. The reports
 * therefore have to be connected before the first login or join, or its success would go unseen.
 */
#include "support/transportcommands.h"

#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "mgr/singleton.h"
#include "support/linepeer.h"

using LineProtocol::arg;
using LineProtocol::report;

namespace TransportCommands {
void reportEntries()
{
    AgoraIMSdk* agora = Singleton<AgoraIMSdk>::instance();
    // A double holds every 32-bit uid exactly. The connections have no context object and stay for
    // the singleton's life, so a second call of this function would report each success twice.
    QObject::connect(agora, &AgoraIMSdk::signal_onLoginSuccess,
        [](uint32_t uid, int) { report(QStringLiteral("sig.loginSuccess"), {double(uid)}); });
    QObject::connect(agora, &AgoraIMSdk::signal_onChannelJoined,
        [](const QString& channel) { report(QStringLiteral("sig.channelJoined"), {channel}); });
    MqttImSdk* mqtt = Singleton<MqttImSdk>::instance();
    QObject::connect(mqtt, &MqttImSdk::signal_loginSuccess,
        [](const QString& uid) { report(QStringLiteral("mqtt.loginSuccess"), {uid}); });
    QObject::connect(mqtt, &MqttImSdk::signal_joinChannelSuccess,
        [](const QString& classId) { report(QStringLiteral("mqtt.joinChannelSuccess"), {classId}); });
}

bool run(const QJsonObject& command)
{
    const QString name = arg(command, "cmd");
    AgoraIMSdk* agora = Singleton<AgoraIMSdk>::instance();
    MqttImSdk* mqtt = Singleton<MqttImSdk>::instance();
    if (name == QLatin1String("sig.init")) {
        agora->init();
    } else if (name == QLatin1String("sig.login")) {
        agora->login(arg(command, "uid"), arg(command, "token"));
    } else if (name == QLatin1String("sig.join")) {
        agora->joinChannel(arg(command, "channel"));
    } else if (name == QLatin1String("mqtt.init")) {
        // Runs on every mqtt.init, the first included, so init is never called here without a
        // destory before it.
        mqtt->destory();
        mqtt->init(arg(command, "uid"));
    } else if (name == QLatin1String("mqtt.login")) {
        mqtt->login(arg(command, "classId"), arg(command, "uid"), arg(command, "password"));
    } else if (name == QLatin1String("mqtt.join")) {
        mqtt->joinChannel(arg(command, "classId"), arg(command, "uid"));
    } else {
        return false;
    }
    return true;
}
} // namespace TransportCommands
