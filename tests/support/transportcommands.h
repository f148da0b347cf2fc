#pragma once

#include <QJsonObject>

// The transport steps every classroom helper program takes on the test's command (ImPeer's
// enterSignalling and enterMqttLesson send them), and the events the test waits for on them.
namespace TransportCommands {
// Reports the transports' successes: "sig.loginSuccess" {uid}, "sig.channelJoined" {channel},
// "mqtt.loginSuccess" {uid}, "mqtt.joinChannelSuccess" {classId}.
void reportEntries();
// Runs sig.init, sig.login {uid, token}, sig.join {channel}, mqtt.init {uid},
// mqtt.login {classId, uid, password}, mqtt.join {classId, uid}; false for any other command.
bool run(const QJsonObject& command);
} // namespace TransportCommands
