#pragma once

#include "biz/im/imtext.h"

#include <QString>

// One message sent through the signalling service, kept until the service confirms it.
struct AgoraMsgRecord
{
    QString id; // braced UUID
    QString peerId; // channel id of a channel message, account of a peer message
    QString content;
    qint64 timestamp = 0; // ms since the epoch when sent

    QString toString() const
    {
        return QStringLiteral("id:%1, peerId:%2, content:%3, timestamp:%4")
            .arg(id, peerId, ImText::cut(content))
            .arg(timestamp);
    }
};
