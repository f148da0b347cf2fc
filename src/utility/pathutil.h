#pragma once

#include <QString>

// The one place that knows the program's folders and fixed file paths. Folders marked "made" are
// created with their parents whenever they are asked for and missing.
class PathUtil
{
public:
    static QString getBaseDir(); // per-user data folder
    static QString getAppDir(); // folder of the executable
    static QString getResourcesDir(); // made
    static QString getConfigDir(); // made
    static QString getDeviceIniPath(); // config folder made
    static QString getCutImageDir(); // made
    static QString getLogDir(); // made
    static QString getDumpDir(); // the log folder, made
    static QString getDownloadImageDir(); // made
    static QString getDownloadInstallerDir(); // made
    static QString getDownloadResourceDir(); // made
    static QString getDownloadPdfDir(); // made
    static QString getMaterialDir(const QString& materialId); // made
    static QString getTeacherMaterialDir(const QString& materialId); // made
    static QString getResourceConfigIniPath();
    static QString getLanguageFilePath();

    // The absolute path of name inside folder.
    static QString joinPath(const QString& folder, const QString& name);
    // Makes the folder with all its parents when it does not exist; false when that failed.
    static bool ensureDir(const QString& path);

private:
    static QString madeDir(const QString& path);
};
