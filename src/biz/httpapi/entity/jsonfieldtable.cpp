/*
 * Replaces a string list with the elements of a JSON array; an undefined value changes nothing, a
 * non-array empties the list.
 */
#include "biz/httpapi/entity/jsonfieldtable.h"

namespace EntityJson {

void readValue(const QJsonValue& value, QStringList& out)
{
    if (value.isUndefined())
        return;
    out.clear();
    const QJsonArray array = value.toArray();
    for (const QJsonValue& element : array) {
        QString text;
        JsonUtil::readString(element, text);
        out.append(text);
    }
}

} // namespace EntityJson
