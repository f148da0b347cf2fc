// The signalling SDK's packet reader. One input is one packet as the broker hands it to the SDK:
// the topic, a newline, then the payload.
#include "biz/im/agora/sdk/signalpacket.h"
#include "biz/im/imserverconfig.h"
#include "fuzzsupport.h"

using agora_sdk_win::SignalPacket;

namespace {
// The topic root of the application id the client uses by default (the seeds' packets use it too).
const QString kRoot = QStringLiteral("nvsig/") + QLatin1String(ImServerConfig::kDefaultAppId);
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = FuzzSupport::bytes(data, size);
    // Only the first newline separates: "a\nb\nc" gives the topic "a" and the payload "b\nc".
    // Without one, the whole input is the topic and the payload is empty.
    const int newline = input.indexOf('\n');
    const QString topic = QString::fromUtf8(newline < 0 ? input : input.left(newline));
    const QByteArray payload = newline < 0 ? QByteArray() : input.mid(newline + 1);

    SignalPacket packet;
    // A refused packet makes no promise about its fields, so there is nothing to check.
    if (!SignalPacket::read(kRoot, topic, payload, packet))
        return 0;
    const QString below = kRoot + QLatin1Char('/');
    // Each kind's topic is put together again from the fields that were read and must equal the
    // input topic. A level that was dropped, shortened or swapped with another shows up as a
    // difference.
    switch (packet.kind) {
    case SignalPacket::Kind::Foreign:
        break;
    case SignalPacket::Kind::Peer:
        FuzzSupport::check(
            topic == below + QLatin1String("peer/") + packet.target + QLatin1Char('/') + packet.publisher,
            "peer topic misread", topic);
        break;
    // This topic names no publisher, so only the target is compared.
    case SignalPacket::Kind::Session:
        FuzzSupport::check(
            topic == below + QLatin1String("session/") + packet.target, "session topic misread", topic);
        break;
    case SignalPacket::Kind::Presence:
        FuzzSupport::check(topic == below + QLatin1String("presence"), "presence topic misread", topic);
        break;
    case SignalPacket::Kind::ChannelPresence:
        FuzzSupport::check(topic
                == below + QLatin1String("channel/") + packet.target + QLatin1String("/presence/")
                    + packet.publisher,
            "channel presence topic misread", topic);
        break;
    case SignalPacket::Kind::ChannelMessage:
        FuzzSupport::check(topic
                == below + QLatin1String("channel/") + packet.target + QLatin1String("/msg/")
                    + packet.publisher,
            "channel message topic misread", topic);
        break;
    }
    // The comparison above cannot tell where one level ends: "peer/a/b/c" comes out the same from
    // "a/b" and "c" as from "a" and "b/c". Barring the separator from both fields closes that gap.
    FuzzSupport::check(!packet.target.contains(QLatin1Char('/')), "a topic level holds a separator", topic);
    FuzzSupport::check(
        !packet.publisher.contains(QLatin1Char('/')), "a topic level holds a separator", topic);
    // Without hasMsg the text must be empty; an empty text with hasMsg set is allowed.
    FuzzSupport::check(packet.hasMsg || packet.msg.isEmpty(), "a message text read from a non-text");
    return 0;
}
