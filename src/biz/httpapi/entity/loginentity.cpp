/*
 * Fills the login records from JSON objects, one field table per record. Each readJson hands its
 * table, the object and itself to EntityJson::readFields, which does the reading.
 */
#include "biz/httpapi/entity/loginentity.h"

#include "biz/httpapi/entity/jsonfieldtable.h"

void StudentLoginDataEntity::readJson(const QJsonObject& json)
{
    using Self = StudentLoginDataEntity;
    // Built on the first call and shared by later ones, so it must hold nothing that belongs to a
    // single reply. A new member of the struct needs a row here, or no reply fills it.
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(id),
        ENTITY_FIELD(nickname),
        ENTITY_FIELD(skype),
        ENTITY_FIELD(qq),
        ENTITY_FIELD(mobile),
        ENTITY_FIELD(email),
        ENTITY_FIELD(avatar),
        ENTITY_FIELD(source),
        ENTITY_FIELD(sdk_type),
    };
    EntityJson::readFields(json, *this, fields);
}

void TeacherLoginDataEntity::readJson(const QJsonObject& json)
{
    using Self = TeacherLoginDataEntity;
    // Same rows as the student table except mobile, which the teacher record does not have.
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(id),
        ENTITY_FIELD(nickname),
        ENTITY_FIELD(skype),
        ENTITY_FIELD(qq),
        ENTITY_FIELD(email),
        ENTITY_FIELD(avatar),
        ENTITY_FIELD(source),
        ENTITY_FIELD(sdk_type),
    };
    EntityJson::readFields(json, *this, fields);
}

void TencentInfo::readJson(const QJsonObject& json)
{
    using Self = TencentInfo;
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(account_type),
        ENTITY_FIELD(appid_at_3rd),
        ENTITY_FIELD(identifier),
        ENTITY_FIELD(tx_sig),
    };
    EntityJson::readFields(json, *this, fields);
}
