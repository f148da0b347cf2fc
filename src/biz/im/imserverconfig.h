#pragma once

#include <QString>

// Where the classroom message transports connect: start-up configuration (StartupConfig: the
// environment, then "norvale.ini", then the default), read whenever a transport starts.
//
//   im/mqtt_scheme    "tcp" (default) or "ssl"
//   im/mqtt_host      the broker host; default by server environment (below)
//   im/mqtt_port      1883
//   im/mqtt_ca_file   PEM file of the CA of an "ssl" broker; default the system's trusted CAs
//   im/signal_uri     the signalling SDK's broker, "tcp://host:port"; default the MQTT broker on tcp
//   im/app_id         the 32-hexadecimal-digit application id of the signalling SDK and the live
//                     engine
//   im/max_message_bytes  the largest received MQTT or signalling message kept; a larger one is
//                     dropped with one log line (default 1 MiB, far above any classroom message)
//   im/server_uid     the sender id under which the operator's server sends its orders to one
//                     member (refresh, restart); default "server"
//
// The default broker host follows BaseApis::getServerEnvironment: 2 (production) the production
// broker, 0 the LAN test broker, any other none (an empty URI).
class ImServerConfig
{
public:
    static constexpr int kDefaultMqttPort = 1883;
    static constexpr const char* kProductionMqttHost = "mqtt.example.org";
    static constexpr const char* kLanMqttHost = "mqtt.lan.example.org";
    static constexpr const char* kDefaultAppId = "6f2b1d9c84e04a7f9c3e5b7a1d0f2e48";
    static constexpr int kDefaultMaxMessageBytes = 1024 * 1024;
    static constexpr const char* kDefaultServerUid = "server";

    static QString mqttScheme();
    static QString mqttHost();
    static int mqttPort();
    // scheme "://" host ":" port; empty when there is no host.
    static QString mqttServerUri();
    static QString mqttCaFile();

    static QString signalServerUri();
    static QString appId();
    static int maxMessageBytes();
    // The sender id of the operator's server; never empty.
    static QString serverUid();

    // The default broker host of a server environment.
    static QString defaultMqttHost(int serverEnvironment);
};
