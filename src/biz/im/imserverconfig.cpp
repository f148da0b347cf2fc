/*
 * Answers where the transports connect, reading the key from StartupConfig on each call and
 * keeping nothing in between. Text values are trimmed, and an empty, unknown or out-of-range value
 * gives way to a default where there is one. The URIs are put together from the other methods, and
 * an empty host makes the whole URI empty, which callers must take as no broker.
 */
#include "biz/im/imserverconfig.h"

#include "biz/httpapi/baseapis.h"
#include "utility/startupconfig.h"

#include <QDebug>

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
    // Trimmed and lower-cased before it is compared, so " SSL " counts as "ssl".
    const QString scheme = StartupConfig::value(QStringLiteral("im/mqtt_scheme")).trimmed().toLower();
    if (scheme.isEmpty() || scheme == QLatin1String("tcp"))
        return QStringLiteral("tcp");
    if (scheme == QLatin1String("ssl"))
        return QStringLiteral("ssl");
    qWarning().noquote() << "unknown MQTT scheme" << scheme << "- using tcp";
    return QStringLiteral("tcp");
}

QString ImServerConfig::mqttHost()
{
    const QString host = StartupConfig::value(QStringLiteral("im/mqtt_host")).trimmed();
    return host.isEmpty() ? defaultMqttHost(BaseApis::getServerEnvironment()) : host;
}

int ImServerConfig::mqttPort()
{
    const int port = StartupConfig::intValue(QStringLiteral("im/mqtt_port"), kDefaultMqttPort);
    // A port is 1 to 65535: 0, -5 and 65536 all end as 1883, while 65535 is kept.
    if (port <= 0 || port > 65535) {
        qWarning().noquote() << "invalid MQTT port" << port << "- using" << kDefaultMqttPort;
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
    return StartupConfig::value(QStringLiteral("im/mqtt_ca_file")).trimmed();
}

QString ImServerConfig::signalServerUri()
{
    const QString uri = StartupConfig::value(QStringLiteral("im/signal_uri")).trimmed();
    // A configured URI is returned as it stands, with no check of its scheme or port.
    if (!uri.isEmpty())
        return uri;
    const QString host = mqttHost();
    return host.isEmpty() ? QString() : QStringLiteral("tcp://%1:%2").arg(host).arg(mqttPort());
}

QString ImServerConfig::appId()
{
    const QString id = StartupConfig::value(QStringLiteral("im/app_id")).trimmed();
    return id.isEmpty() ? QLatin1String(kDefaultAppId) : id;
}

int ImServerConfig::maxMessageBytes()
{
    const int bytes
        = StartupConfig::intValue(QStringLiteral("im/max_message_bytes"), kDefaultMaxMessageBytes);
    // Just the lower end is checked: 0 falls back to 1048576, while a very large limit is accepted
    // as given.
    if (bytes <= 0) {
        qWarning().noquote() << "invalid im/max_message_bytes" << bytes << "- using"
                             << kDefaultMaxMessageBytes;
        return kDefaultMaxMessageBytes;
    }
    return bytes;
}

QString ImServerConfig::serverUid()
{
    const QString uid = StartupConfig::value(QStringLiteral("im/server_uid")).trimmed();
    return uid.isEmpty() ? QLatin1String(kDefaultServerUid) : uid;
}
