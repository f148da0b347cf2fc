#pragma once

#include "mgr/message/messageentity.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

// One received classroom message, read once where it enters the process: its text (for the log
// lines), its top-level JSON object (empty when the text is not one) and the header read from that
// object. Every later step (the transport's own look, the message layer's filter and dispatch)
// reads these fields; none parses the text or reads the header again.
struct ReceivedEnvelope
{
    QString text;
    QJsonObject object;
    BaseMessageEntity header;

    // Parses utf8 (a parse error is logged with the text cut) and reads the header. Safe on any
    // thread.
    static ReceivedEnvelope read(const QByteArray& utf8);
    static ReceivedEnvelope read(const QString& text);

    // The payload, "data".
    QJsonValue data() const { return object.value(QLatin1String("data")); }
};

Q_DECLARE_METATYPE(ReceivedEnvelope)
