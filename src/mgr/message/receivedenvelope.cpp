/*
 * Both overloads fill the text, then the object, then the header, which is read from the object
 * and so must come last; they differ only in the conversion they need.
 */
#include "mgr/message/receivedenvelope.h"

#include "biz/im/imtext.h"

ReceivedEnvelope ReceivedEnvelope::read(const QByteArray& utf8)
{
    ReceivedEnvelope envelope;
    envelope.text = QString::fromUtf8(utf8);
    envelope.object = ImText::parseObject(utf8);
    envelope.header.readJson(envelope.object);
    return envelope;
}

ReceivedEnvelope ReceivedEnvelope::read(const QString& text)
{
    ReceivedEnvelope envelope;
    envelope.text = text;
    envelope.object = ImText::parseObject(text.toUtf8());
    envelope.header.readJson(envelope.object);
    return envelope;
}
