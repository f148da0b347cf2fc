/*
 * Builds the program's paths from two roots, the per-user data folder and the folder of the
 * executable, plus fixed names. Getters for folders below the data root go through madeDir(), so
 * merely asking for such a path can touch the disk. A download gets a name computed from its URL
 * alone, which lets a later call find the same file again without an index.
 */
#include "utility/pathutil.h"

#include "platform/privatefiles.h"
#include "utility/constants.h"
#include "utility/hashutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

QString PathUtil::getBaseDir()
{
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::AppDataLocation);
    // The list starts with the user's writable folder when Qt can determine it; shared system
    // folders come after it.
    return locations.isEmpty() ? getAppDir() : locations.first();
}

QString PathUtil::getAppDir()
{
    return QCoreApplication::applicationDirPath();
}

QString PathUtil::getResourcesDir()
{
    // Installed with the program, beside it: not one of the user's private folders.
    const QString path = joinPath(getAppDir(), QStringLiteral("resources"));
    if (!QFileInfo::exists(path))
        QDir().mkpath(path);
    return path;
}

QString PathUtil::getConfigDir()
{
    return madeDir(joinPath(getBaseDir(), QStringLiteral("config")));
}

QString PathUtil::getDeviceIniPath()
{
    // With the version in the name, each program version reads and writes its own file.
    return getConfigDir() + QLatin1Char('/') + QLatin1String(APP_VERSION) + QStringLiteral("_device.ini");
}

QString PathUtil::getCutImageDir()
{
    return madeDir(joinPath(getBaseDir(), QStringLiteral("cutImage")));
}

QString PathUtil::getLogDir()
{
    return madeDir(joinPath(getBaseDir(), QStringLiteral("log")));
}

QString PathUtil::getDumpDir()
{
    return getLogDir();
}

QString PathUtil::getDownloadImageDir()
{
    return madeDir(joinPath(getBaseDir(), QStringLiteral("download/image")));
}

QString PathUtil::getDownloadInstallerDir()
{
    return madeDir(joinPath(getBaseDir(), QStringLiteral("download/installer")));
}

QString PathUtil::getDownloadResourceDir()
{
    return madeDir(joinPath(getBaseDir(), QStringLiteral("download/resource")));
}

QString PathUtil::getDownloadPdfDir()
{
    return getDownloadResourceDir();
}

QString PathUtil::getMaterialDir(const QString& /*materialId*/)
{
    // The id plays no part: all materials share one folder, and only their file names keep them
    // apart.
    return getDownloadResourceDir();
}

QString PathUtil::getTeacherMaterialDir(const QString& materialId)
{
    return getMaterialDir(materialId);
}

QString PathUtil::getResourceConfigIniPath()
{
    // Only forms the path; unlike the folder getters, it creates nothing.
    return getBaseDir() + QStringLiteral("/resourceConfig.ini");
}

QString PathUtil::getLanguageFilePath()
{
    return getAppDir() + QStringLiteral("/language/languagesdoc.xml");
}

QString PathUtil::getDownloadImageFilePath(const QString& url)
{
    return joinPath(getDownloadImageDir(), getDownloadFileName(url));
}

QString PathUtil::getDownloadFileName(const QString& url)
{
    const QString fileName = QUrl(url).fileName(QUrl::FullyDecoded);
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // The whole URL is hashed, query included, so addresses that differ only in the query get
    // different names. Changing the added text would leave files already downloaded unfindable.
    QString name = HashUtil::md5Hex(url + QStringLiteral("_pelko"));
    // Only a plain suffix is kept, so that no URL can put a separator or ".." into a path.
    static const QRegularExpression plainSuffix(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9]{1,10}")));
    // Only the part after the last dot counts: "a.tar.gz" gives "gz". No dot, or a dot at the end,
    // gives an empty suffix, which the pattern refuses.
    const QString suffix = dot >= 0 ? fileName.mid(dot + 1) : QString();
    if (plainSuffix.match(suffix).hasMatch())
        name += QLatin1Char('.') + suffix;
    return name;
}

QString PathUtil::joinPath(const QString& folder, const QString& name)
{
    // QDir returns an absolute name unchanged and ignores the folder, so name has to be relative
    // to land inside it.
    return QDir(folder).absoluteFilePath(name);
}

bool PathUtil::ensureDir(const QString& path)
{
    return PrivateFiles::ensureDir(path);
}

QString PathUtil::madeDir(const QString& path)
{
    ensureDir(path); // a folder that cannot be made shows itself at the first write into it
    return path;
}
