#pragma once

#include <QString>

// The one place that knows the program's folders and fixed file paths. Folders marked "made" are
// created with their parents whenever they are asked for and missing; those in the per-user data
// folder are the user's alone (0700, see PrivateFiles), also when an earlier version made them wider.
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

    // Where the image download stores the picture of url: the image download folder joined with
    // getDownloadFileName(url).
    static QString getDownloadImageFilePath(const QString& url);
    // The file name of a download of url: the lower-case hex MD5 of url + "_pelko", then "." and
    // the suffix of the URL's file name (its last path segment, percent-decoded, without query)
    // when that name has a dot and the suffix is 1 to 10 ASCII letters or digits (any other
    // suffix is left out). Every download folder uses this one rule.
    static QString getDownloadFileName(const QString& url);

    // The absolute path of name inside folder.
    static QString joinPath(const QString& folder, const QString& name);
    // Makes the folder with all its parents when it does not exist, each private (0700), and makes
    // an existing one private; false when that failed.
    static bool ensureDir(const QString& path);

private:
    static QString madeDir(const QString& path);
};
