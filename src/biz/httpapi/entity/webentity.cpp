/*
 * Reads the small web replies through static field tables and converts usage events both ways
 * between struct and JSON.
 */
#include "biz/httpapi/entity/webentity.h"

#include "biz/httpapi/entity/jsonfieldtable.h"

void WebUrlEntity::readJson(const QJsonObject& json)
{
    using Self = WebUrlEntity;
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(url),
        ENTITY_FIELD(fastland_id),
    };
    EntityJson::readFields(json, *this, fields);
}

void chatPicUrlInfo::readJson(const QJsonObject& json)
{
    using Self = chatPicUrlInfo;
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(key),
        ENTITY_FIELD(url),
    };
    EntityJson::readFields(json, *this, fields);
}

void ReveiveAwardInfo::readJson(const QJsonObject& json)
{
    using Self = ReveiveAwardInfo;
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(time),
    };
    EntityJson::readFields(json, *this, fields);
}

// Writes the same three names that the table in readJson lists, so a renamed field must change in
// both. An empty member is still written, as an empty string.
QJsonObject LogEventEntity::toJson() const
{
    return QJsonObject {
        {QStringLiteral("type"), type}, {QStringLiteral("key"), key}, {QStringLiteral("value"), value}};
}

void LogEventEntity::readJson(const QJsonObject& json)
{
    using Self = LogEventEntity;
    // Mirrors toJson; a field added to only one of the two is lost on a round trip.
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(type),
        ENTITY_FIELD(key),
        ENTITY_FIELD(value),
    };
    EntityJson::readFields(json, *this, fields);
}
