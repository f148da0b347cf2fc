#pragma once

#include <QString>
#include <QVariant>

// The per-user key-value store. Every call opens its own settings object, so any thread may use it.
// Each installation folder and role has a store of its own.
class SettingsUtil
{
public:
    static void setValue(const QString& key, const QVariant& value);
    static QVariant value(const QString& key, const QVariant& defaultValue = QVariant());
    static QString getApplicationName();
    // The operating-system description sent as "os" at login.
    static QString getSystemInfo();

    // The application name as a safe file name; the store's file is named after it.
    static QString storeFileName();
    // Where the store is kept.
    static QString storeFilePath();
};
