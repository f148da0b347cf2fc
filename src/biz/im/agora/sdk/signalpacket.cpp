/*
 * Turns one MQTT message into a SignalPacket: the payload must parse as a JSON object, then the
 * topic settles kind, target and publisher, and the JSON fields fill the rest. An unrecognised
 * topic does not fail the read; it yields a Foreign packet with its JSON fields filled, so callers
 * must check the kind. "from" is copied as the sender claims it and is not compared with the
 * publisher here.
 */
#include "biz/im/agora/sdk/signalpacket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

namespace agora_sdk_win {

namespace {
QString jsonString(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// The texts of an array; none when it holds anything else.
QStringList jsonStrings(const QJsonObject& object, const char* key)
{
    // One item that is not a text discards the whole list: ["a", 1] gives nothing, not "a".
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray())
        return QStringList();
    QStringList texts;
    const QJsonArray array = value.toArray();
    for (const QJsonValue& item : array) {
        if (!item.isString())
            return QStringList();
        texts.append(item.toString());
    }
    return texts;
}

unsigned int jsonUid(const QJsonObject& object)
{
    // The range is checked before the cast because converting an out-of-range double to unsigned
    // is undefined. So -1 and 4294967296 give 0, while 7.9 is cut to 7.
    const double value = object.value(QLatin1String("uid")).toDouble(0);
    return value >= 0 && value <= 4294967295.0 ? static_cast<unsigned int>(value) : 0;
}

// Level counts must match exactly. The split keeps empty levels, so "peer/bob/amy/" has four and
// is Foreign, while "peer//amy" is a Peer with an empty target.
SignalPacket::Kind kindOf(const QStringList& levels)
{
    if (levels.size() == 3 && levels[0] == QLatin1String("peer"))
        return SignalPacket::Kind::Peer;
    if (levels.size() == 2 && levels[0] == QLatin1String("session"))
        return SignalPacket::Kind::Session;
    if (levels.size() == 1 && levels[0] == QLatin1String("presence"))
        return SignalPacket::Kind::Presence;
    if (levels.size() == 4 && levels[0] == QLatin1String("channel")) {
        if (levels[2] == QLatin1String("presence"))
            return SignalPacket::Kind::ChannelPresence;
        if (levels[2] == QLatin1String("msg"))
            return SignalPacket::Kind::ChannelMessage;
    }
    return SignalPacket::Kind::Foreign;
}
} // namespace

bool SignalPacket::read(
    const QString& topicRoot, const QString& topic, const QByteArray& payload, SignalPacket& out)
{
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();

    SignalPacket packet;
    // The added slash stops root "nvsig/app1" from matching topics under "nvsig/app10".
    const QString root = topicRoot + QLatin1Char('/');
    if (topic.startsWith(root)) {
        const QStringList levels = topic.mid(root.size()).split(QLatin1Char('/'));
        packet.kind = kindOf(levels);
        if (packet.kind != Kind::Foreign && levels.size() > 1)
            packet.target = levels[1];
        // A session topic ends in the account it addresses, so it names no publisher.
        if (packet.kind == Kind::Peer || packet.kind == Kind::ChannelPresence
            || packet.kind == Kind::ChannelMessage) {
            packet.publisher = levels.last();
            packet.hasPublisher = true;
        }
    }
    packet.op = jsonString(object, "op");
    packet.from = jsonString(object, "from");
    packet.session = jsonString(object, "session");
    packet.hasMsg = object.value(QLatin1String("msg")).isString();
    packet.msg = jsonString(object, "msg");
    // "msg" wins over "msgs", and even an empty "msg" counts as one message. For a batch, msg
    // stays empty and the texts are in msgs alone.
    if (packet.hasMsg) {
        packet.msgs.append(packet.msg);
    } else {
        packet.msgs = jsonStrings(object, "msgs");
        packet.hasMsg = !packet.msgs.isEmpty();
    }
    packet.uid = jsonUid(object);
    out = packet;
    return true;
}

} // namespace agora_sdk_win
