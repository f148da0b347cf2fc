#include "biz/im/imserverconfig.h"

#include "utility/settingsutil.h"

#include <QDebug>

namespace {
// The build's server environment: 2 production, 0 the LAN test servers.
constexpr int kServerEnvironment = 2;
} // namespace

QString ImServerConfig::configValue(const char* environmentName, const char* settingsKey)
{
    const QString fromEnvironment = qEnvironmentVariable(environmentName).trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return SettingsUtil::value(QLatin1String(settingsKey)).toString().trimmed();
}

QString ImServerConfig::defaultMqttHost(int serverEnvironment)
{
    switch (serverEnvironment) {
    case 2:
        return QLatin1String(kProductionMqttHost);
    case 0:
        return QLatin1String(kLanMqttHost);
    default:
        return QString();
    }
}

QString ImServerConfig::mqttScheme()
{
    const QString scheme = configValue("NORVALE_MQTT_SCHEME", "im/mqttScheme").toLower();
    if (scheme.isEmpty() || scheme == QLatin1String("tcp"))
        return QStringLiteral("tcp");
    if (scheme == QLatin1String("ssl"))
        return QStringLiteral("ssl");
    qWarning() << "unknown MQTT scheme" << scheme << "- using tcp";
    return QStringLiteral("tcp");
}

QString ImServerConfig::mqttHost()
{
    const QString host = configValue("NORVALE_MQTT_HOST", "im/mqttHost");
    return host.isEmpty() ? defaultMqttHost(kServerEnvironment) : host;
}

int ImServerConfig::mqttPort()
{
    const QString text = configValue("NORVALE_MQTT_PORT", "im/mqttPort");
    if (text.isEmpty())
        return kDefaultMqttPort;
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port <= 0 || port > 65535) {
        qWarning() << "invalid MQTT port" << text << "- using" << kDefaultMqttPort;
        return kDefaultMqttPort;
    }
    return port;
}

QString ImServerConfig::mqttServerUri()
{
    const QString host = mqttHost();
    if (host.isEmpty())
        return QString();
    return QStringLiteral("%1://%2:%3").arg(mqttScheme(), host).arg(mqttPort());
}

QString ImServerConfig::mqttCaFile()
{
    return configValue("NORVALE_MQTT_CA_FILE", "im/mqttCaFile");
}

QString ImServerConfig::signalServerUri()
{
    const QString uri = configValue("NORVALE_SIGNAL_URI", "im/signalUri");
    if (!uri.isEmpty())
        return uri;
    const QString host = mqttHost();
    return host.isEmpty() ? QString() : QStringLiteral("tcp://%1:%2").arg(host).arg(mqttPort());
}

QString ImServerConfig::appId()
{
    const QString id = configValue("NORVALE_APP_ID", "im/appId");
    return id.isEmpty() ? QLatin1String(kDefaultAppId) : id;
}
