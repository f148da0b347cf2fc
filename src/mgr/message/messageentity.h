#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

// The envelope header of every classroom message: the view a receiver reads before it knows the
// payload type. A new record holds 0 and empty texts, so an absent key reads as 0 or empty.
struct BaseMessageEntity
{
    int version = 0;
    int sequence = 0;
    int type = 0;
    int src = 0;
    QString sender;
    QString uuid;
    QString classId;
    int video_local_play_capability = 0;

    // Reads the eight header keys with the tolerant readers; other keys are ignored.
    void readJson(const QJsonObject& object);
    // Writes the eight header keys into `object`.
    void writeHeader(QJsonObject& object) const;
};

// One classroom message: the header plus the typed payload under "data". A payload type T provides
// `QJsonValue toJsonValue(const T&)` and, when it is read, `void fromJsonValue(const QJsonValue&,
// T&)`, found by argument-dependent lookup.
template <typename T> struct MessageEntity : BaseMessageEntity
{
    T data {};

    void readJson(const QJsonObject& object)
    {
        BaseMessageEntity::readJson(object);
        fromJsonValue(object.value(QStringLiteral("data")), data);
    }
};

template <typename T> QJsonValue toJsonValue(const MessageEntity<T>& message)
{
    QJsonObject object;
    message.writeHeader(object);
    object.insert(QStringLiteral("data"), toJsonValue(message.data));
    return object;
}

// The compact JSON text of an envelope (keys in ascending order, no blanks).
template <typename T> QString toJsonString(const MessageEntity<T>& message)
{
    return QString::fromUtf8(QJsonDocument(toJsonValue(message).toObject()).toJson(QJsonDocument::Compact));
}

// The transport that verified who sent a received message: the signalling service binds each
// message to the account signed in to the broker that published it; the MQTT classroom topics (the
// operator's layout) and the live data stream carry no such binding.
enum class ImVerifiedBy
{
    None,
    Signalling,
};

// The sender information handed with every received message: `reserved` stays empty, `uid` is the
// envelope's sender. `verifiedBy` says which transport vouched for that sender (the message layer
// drops a copy whose envelope names another account than the transport verified); an order that
// only the teacher or the server may give is obeyed only from a verified sender.
struct ImMsgInfo
{
    QString reserved;
    QString uid;
    ImVerifiedBy verifiedBy = ImVerifiedBy::None;
    // The message was sent to this member alone (a peer message), not to the whole lesson.
    bool direct = false;

    bool isVerified() const { return verifiedBy != ImVerifiedBy::None && !uid.isEmpty(); }
};

// The smallest payload, {"classid": text}: the MQTT presence messages 111 to 113 and the countdown
// stop 412 carry it.
struct EmptyData
{
    QString classid;
};

QJsonValue toJsonValue(const EmptyData& data);
void fromJsonValue(const QJsonValue& value, EmptyData& data);

// Compact JSON text of a JSON object value; shared by the payload writers that have a text form.
QString compactJsonText(const QJsonValue& value);

Q_DECLARE_METATYPE(ImMsgInfo)
Q_DECLARE_METATYPE(EmptyData)
