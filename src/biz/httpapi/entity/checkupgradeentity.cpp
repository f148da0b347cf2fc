/*
 * Fills the version check record through a field table; each member name doubles as the JSON key,
 * so renaming one changes what is read.
 */
#include "biz/httpapi/entity/checkupgradeentity.h"

#include "biz/httpapi/entity/jsonfieldtable.h"

void CheckUpgradeEntity::readJson(const QJsonObject& json)
{
    using Self = CheckUpgradeEntity;
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(needupdate),
        ENTITY_FIELD(isforce),
        ENTITY_FIELD(updateInfo),
        ENTITY_FIELD(download),
    };
    EntityJson::readFields(json, *this, fields);
}
