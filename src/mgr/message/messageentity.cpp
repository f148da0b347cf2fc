/*
 * Converts the envelope header and the smallest payload between records and JSON, and renders
 * object values as text. Header reading and writing cover the same eight keys, so a key added to
 * one belongs in the other as well. The MessageEntity template calls both and handles "data"
 * itself.
 */
#include "mgr/message/messageentity.h"

#include "utility/jsonutil.h"

void BaseMessageEntity::readJson(const QJsonObject& object)
{
    JsonUtil::readInt(object.value(QStringLiteral("version")), version);
    JsonUtil::readInt(object.value(QStringLiteral("sequence")), sequence);
    JsonUtil::readInt(object.value(QStringLiteral("type")), type);
    JsonUtil::readInt(object.value(QStringLiteral("src")), src);
    JsonUtil::readString(object.value(QStringLiteral("sender")), sender);
    JsonUtil::readString(object.value(QStringLiteral("uuid")), uuid);
    JsonUtil::readString(object.value(QStringLiteral("classId")), classId);
    JsonUtil::readInt(
        object.value(QStringLiteral("video_local_play_capability")), video_local_play_capability);
}

void BaseMessageEntity::writeHeader(QJsonObject& object) const
{
    // Inserts into the caller's object instead of making a new one, so "data" can stand beside the
    // header keys.
    object.insert(QStringLiteral("version"), version);
    object.insert(QStringLiteral("sequence"), sequence);
    object.insert(QStringLiteral("type"), type);
    object.insert(QStringLiteral("src"), src);
    object.insert(QStringLiteral("sender"), sender);
    object.insert(QStringLiteral("uuid"), uuid);
    object.insert(QStringLiteral("classId"), classId);
    object.insert(QStringLiteral("video_local_play_capability"), video_local_play_capability);
}

QJsonValue toJsonValue(const EmptyData& data)
{
    QJsonObject object;
    // Spelled in lower case, unlike the header's "classId"; JSON keys are case-sensitive, so the
    // two are not interchangeable.
    object.insert(QStringLiteral("classid"), data.classid);
    return object;
}

void fromJsonValue(const QJsonValue& value, EmptyData& data)
{
    JsonUtil::readString(value.toObject().value(QStringLiteral("classid")), data.classid);
}

QString compactJsonText(const QJsonValue& value)
{
    // toObject() yields an empty object for an array, a number or a text, so such a value comes
    // out as "{}".
    return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}
