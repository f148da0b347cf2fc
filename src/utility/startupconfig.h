#pragma once

#include "platform/moduleapi.h"

#include <QString>

// Deployment settings read at start: server origins, the server environment, switches. Each key
// ("group/name") is looked up first in the environment (NORVALE_ + the key upper-cased with "/" and
// "." turned into "_", e.g. "server/main_api_origin" -> NORVALE_SERVER_MAIN_API_ORIGIN), then in
// the INI file "norvale.ini" beside the per-user settings store, then the caller's default.
// The file is read once, on first use; reload() reads it again.
class NORVALE_MODULE_API StartupConfig
{
public:
    static QString value(const QString& key, const QString& defaultValue = QString());
    static int intValue(const QString& key, int defaultValue);
    static qint64 int64Value(const QString& key, qint64 defaultValue);
    // "1", "true", "yes", "on" (any case) are true; "0", "false", "no", "off" false; anything else
    // is the default.
    static bool boolValue(const QString& key, bool defaultValue);

    static QString filePath();
    static QString environmentName(const QString& key);
    static void reload();
};
