#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace agora_sdk_win {

// One packet the signalling client received from its broker, read: what its topic says and the
// fields of the JSON object every session publishes ("op", "from", "uid", "session", "msg" or "msgs";
// each may be missing). The client decides what the packet means for its own login and channel.
struct SignalPacket
{
    enum class Kind
    {
        Foreign, // outside the topic root, or a topic of no known shape
        Peer, // <root>/peer/<account>/<publisher>
        Session, // <root>/session/<account>
        Presence, // <root>/presence
        ChannelPresence, // <root>/channel/<id>/presence/<publisher>
        ChannelMessage, // <root>/channel/<id>/msg/<publisher>
    };

    Kind kind = Kind::Foreign;
    QString target; // the account of a peer or session topic, the id of a channel topic
    QString publisher; // the account that published it (the last level of a peer or channel topic)
    bool hasPublisher = false; // the kind's topic names its publisher
    QString op;
    QString from;
    QString session;
    QString msg;
    bool hasMsg = false; // "msg" is a text, or "msgs" a list of texts
    // The messages the packet carries, in order: "msg", or the texts of "msgs" (a sender's queued
    // messages sent as one packet). A "msgs" with anything but texts carries none.
    QStringList msgs;
    unsigned int uid = 0; // "uid" when it is a number in 0..4294967295, else 0

    // Reads a packet that arrived on `topic` below `topicRoot` ("nvsig/<application id>"). A field
    // that is missing or not a text reads as empty. False, with `out` untouched, when the payload is
    // not a JSON object.
    static bool read(
        const QString& topicRoot, const QString& topic, const QByteArray& payload, SignalPacket& out);
};

} // namespace agora_sdk_win
