/*
 * Stores one text under a fixed settings key and reads it back from there, so the value outlives
 * the process.
 */
#include "utility/possibleidutil.h"

#include "utility/settingsutil.h"

#include <QtDebug>

namespace {
const char* const kPossibleIdKey = "PossibleIdUtil.possible.id";
}

void PossibleIdUtil::setPossibleId(const QString& id)
{
    qInfo("setPossibleId:%s", qUtf8Printable(id));
    SettingsUtil::setValue(QLatin1String(kPossibleIdKey), id);
}

QString PossibleIdUtil::getPossibleId()
{
    return SettingsUtil::value(QLatin1String(kPossibleIdKey), QStringLiteral("unknown")).toString();
}
