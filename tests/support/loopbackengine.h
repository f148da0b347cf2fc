#pragma once

#include "live/rtcengine.h"
#include "live/streammessenger.h"

#include <QString>
#include <QVector>

// A live engine whose data stream loops every message back as a "ZOLIVE_STREAM_MESSAGE" event of
// the dispatcher (at the next turn of the event loop, as an arrival would come), with the map
// {"message", "uid" (the target), "uuid"}. Sent messages are also kept for inspection.
class LoopbackRtcEngine : public RtcEngine, public StreamMessenger
{
public:
    struct Sent
    {
        QString targetUid;
        QString message;
        QString uuid;
    };

    StreamMessenger* streamMessenger() override { return this; }
    void release() override { ++releaseCount; }
    void sendStreamMessage(const QString& targetUid, const QString& message, const QString& uuid) override;

    QVector<Sent> sent;
    int releaseCount = 0;
};
