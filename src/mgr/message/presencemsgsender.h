#pragma once

#include <QString>

// The enter (EnterClass, 103) and exit (ExitClass, 104) messages with which this client tells the
// lesson about itself: sent in the channel form on every transport, the signed-in user as sender.
class PresenceMsgSender
{
public:
    // Sends EnterClass when bEnterMsg is true, else ExitClass, about this client in lesson classId;
    // the payload reports the local-play capability 1 only while capabilityFlag is 1. Returns the
    // message's uuid.
    static QString sendEnterOrLeaveMsg(bool bEnterMsg, const QString& classId, int capabilityFlag);
};
