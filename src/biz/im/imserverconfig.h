#pragma once

#include <QString>

// Where the classroom message transports connect, read when they start. Each value comes from an
// environment variable, else from the per-user settings, else from the built-in default:
//
//   MQTT broker scheme  NORVALE_MQTT_SCHEME    "im/mqttScheme"  "tcp" ("ssl" for TLS)
//   MQTT broker host    NORVALE_MQTT_HOST      "im/mqttHost"    by server environment (below)
//   MQTT broker port    NORVALE_MQTT_PORT      "im/mqttPort"    1883
//   MQTT CA file        NORVALE_MQTT_CA_FILE   "im/mqttCaFile"  none (the system's trusted CAs)
//   signalling server   NORVALE_SIGNAL_URI     "im/signalUri"   the MQTT broker's tcp:// URI
//   application id      NORVALE_APP_ID         "im/appId"       kDefaultAppId
//
// The default broker host follows the server environment: 2 (production) the production broker,
// 0 the LAN test broker, any other none (an empty URI).
class ImServerConfig
{
public:
    static constexpr int kDefaultMqttPort = 1883;
    static constexpr const char* kProductionMqttHost = "mq.mirelo.com";
    static constexpr const char* kLanMqttHost = "192.168.10.20";
    static constexpr const char* kDefaultAppId = "6f2b1d9c84e04a7f9c3e5b7a1d0f2e48";

    static QString mqttScheme();
    static QString mqttHost();
    static int mqttPort();
    // scheme "://" host ":" port; empty when there is no host.
    static QString mqttServerUri();
    // A PEM file of the CA that signed an "ssl" broker's certificate; empty for the system's CAs.
    static QString mqttCaFile();

    // The signalling SDK's broker URI (plain TCP).
    static QString signalServerUri();
    // The 32-hexadecimal-digit application id shared by the signalling SDK and the live engine.
    static QString appId();

    // The default broker host of a server environment.
    static QString defaultMqttHost(int serverEnvironment);

private:
    static QString configValue(const char* environmentName, const char* settingsKey);
};
