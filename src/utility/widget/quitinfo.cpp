/*
 * Converts the close choice between its struct, a JSON object and the compact text kept in the
 * settings, where read() and write() share one key.
 */
#include "utility/widget/quitinfo.h"

#include "utility/constants.h"
#include "utility/jsonutil.h"
#include "utility/settingsutil.h"

#include <QJsonDocument>

void QuitInfo::readJson(const QJsonObject& object)
{
    JsonUtil::readInt(object.value(QLatin1String("remember")), remember);
    JsonUtil::readInt(object.value(QLatin1String("quit")), quit);
}

QJsonObject QuitInfo::toJsonObject() const
{
    QJsonObject object;
    // QJsonObject keeps its keys sorted, so the order of these inserts does not change the text.
    object.insert(QLatin1String("quit"), quit);
    object.insert(QLatin1String("remember"), remember);
    return object;
}

QString toJson(const QuitInfo& info)
{
    return QString::fromUtf8(QJsonDocument(info.toJsonObject()).toJson(QJsonDocument::Compact));
}

bool QuitInfoStore::read(QuitInfo& info)
{
    const QString json = SettingsUtil::value(QUIT_INFO_KEY, QString()).toString();
    // A missing key and a stored empty text look the same here.
    if (json.isEmpty())
        return false;
    return fromJson(json, info);
}

void QuitInfoStore::write(const QuitInfo& info)
{
    SettingsUtil::setValue(QUIT_INFO_KEY, toJson(info));
}
