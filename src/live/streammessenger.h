#pragma once

#include <QString>

// The live engine's data stream: small texts to the members of the media channel. Arrivals are
// raised as "ZOLIVE_STREAM_MESSAGE" on ZoLiveUtils with a map {"message": the text, "uid": the
// sender}. Outside a channel nothing is sent.
class StreamMessenger
{
public:
    virtual ~StreamMessenger() = default;
    // Sends text to the member targetUid (empty: every member); uuid names the message. Delivery is
    // not confirmed.
    virtual void sendStreamMessage(const QString& targetUid, const QString& message, const QString& uuid) = 0;
};
