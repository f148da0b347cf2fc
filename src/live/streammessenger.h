#pragma once

#include <QString>

// The live engine's data stream: small texts to one member of the media channel. Arrivals are
// raised as "ZOLIVE_STREAM_MESSAGE" on ZoLiveUtils with a map whose "message" holds the text.
class StreamMessenger
{
public:
    virtual ~StreamMessenger() = default;
    // Sends text to the member targetUid; uuid names the message. Delivery is not confirmed.
    virtual void sendStreamMessage(const QString& targetUid, const QString& message, const QString& uuid) = 0;
};
