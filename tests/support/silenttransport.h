#pragma once

#include "session/classconnections.h"

// Transports whose logins and joins go nowhere, for a class page whose test signs the user in on
// the transports itself (or needs no connection at all): never connected, never in the channel.
class SilentTransport : public ClassTransport
{
public:
    void imLogin(const QString&, const QString&) override { }
    void imLogout() override { }
    void imJoinChannel(const QString&) override { }
    void imLeaveChannel() override { }
    void mqttLogin(const QString&, const QString&, const QString&) override { }
    void mqttLogout() override { }
    void mqttJoinChannel(const QString&, const QString&) override { }
    void mqttLeaveChannel() override { }
    bool mqttIsConnected() override { return false; }
    bool mqttIsInChannel() override { return false; }
    QString mqttPassword() override { return QString(); }
};
