/*
 * Resolves a setting from its layers as text, which the typed getters then parse. The INI file is
 * copied into one process-wide table on the first lookup that the environment does not answer; a
 * mutex guards the table and its loaded flag. The typed getters treat blank text as unset, and log
 * a warning before they fall back on text they cannot parse.
 */
#include "utility/startupconfig.h"

#include "utility/settingsutil.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QtDebug>

namespace {

struct FileValues
{
    QMutex mutex;
    bool loaded = false;
    QHash<QString, QString> values;
};

FileValues& fileValues()
{
    // Built on first use, and thread-safely, so a lookup made during static initialisation works
    // too.
    static FileValues values;
    return values;
}

// The caller must hold the mutex. The loaded flag is set before the file is looked at, so a
// missing or unreadable file is not tried again on each lookup, only by reload().
void loadLocked(FileValues& store)
{
    store.values.clear();
    store.loaded = true;
    const QString path = StartupConfig::filePath();
    if (!QFileInfo::exists(path))
        return;
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) {
        qWarning("startup config: cannot read %s", qUtf8Printable(path));
        return;
    }
    // Keys inside a group come back as "group/name", the same form that callers pass to value().
    const QStringList keys = file.allKeys();
    for (const QString& key : keys)
        store.values.insert(key, file.value(key).toString());
    qInfo("startup config: %d keys from %s", static_cast<int>(store.values.size()), qUtf8Printable(path));
}

} // namespace

QString StartupConfig::filePath()
{
    // Opened only to learn which folder the settings store lives in.
    const QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("mirelo"),
        SettingsUtil::storeFileName());
    return QFileInfo(store.fileName()).absolutePath() + QStringLiteral("/norvale.ini");
}

QString StartupConfig::environmentName(const QString& key)
{
    QString name = key.toUpper();
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("NORVALE_") + name;
}

QString StartupConfig::value(const QString& key, const QString& defaultValue)
{
    const QByteArray fromEnvironment = qgetenv(environmentName(key).toLatin1().constData());
    // A variable set to nothing counts as unset, so the environment cannot blank out a value from
    // the file.
    if (!fromEnvironment.isEmpty())
        return QString::fromLocal8Bit(fromEnvironment);
    FileValues& store = fileValues();
    QMutexLocker lock(&store.mutex);
    if (!store.loaded)
        loadLocked(store);
    return store.values.value(key, defaultValue);
}

int StartupConfig::intValue(const QString& key, int defaultValue)
{
    // Asked without a default, so an unset key gives empty text and the numeric default applies.
    const QString text = value(key).trimmed();
    if (text.isEmpty())
        return defaultValue;
    bool ok = false;
    // This also fails outside the int range: 3000000000 gives the default here, while int64Value()
    // accepts it.
    const int number = text.toInt(&ok);
    if (!ok) {
        qWarning("startup config: %s is not a number, using %d", qUtf8Printable(key), defaultValue);
        return defaultValue;
    }
    return number;
}

qint64 StartupConfig::int64Value(const QString& key, qint64 defaultValue)
{
    const QString text = value(key).trimmed();
    if (text.isEmpty())
        return defaultValue;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok) {
        qWarning("startup config: %s is not a number, using %lld", qUtf8Printable(key), defaultValue);
        return defaultValue;
    }
    return number;
}

bool StartupConfig::boolValue(const QString& key, bool defaultValue)
{
    const QString text = value(key).trimmed().toLower();
    if (text.isEmpty())
        return defaultValue;
    if (text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("yes")
        || text == QLatin1String("on"))
        return true;
    if (text == QLatin1String("0") || text == QLatin1String("false") || text == QLatin1String("no")
        || text == QLatin1String("off"))
        return false;
    qWarning("startup config: %s is not a switch value, using %d", qUtf8Printable(key), defaultValue ? 1 : 0);
    return defaultValue;
}

void StartupConfig::reload()
{
    FileValues& store = fileValues();
    // Clearing and refilling happen under one lock, so other threads see the old table or the new
    // one, not a half-filled one. If the file is gone, the table ends up empty and the defaults
    // apply.
    QMutexLocker lock(&store.mutex);
    loadLocked(store);
}
