#include "utility/settingsutil.h"

#include "role/buildrole.h"
#include "utility/pathutil.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSettings>
#include <QSysInfo>
#include <memory>

namespace {
const char* const kOrganisation = "mirelo";

// Native format on Linux is an INI file under the XDG config folder: <config>/mirelo/<name>.conf
std::unique_ptr<QSettings> openStore()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
        QLatin1String(kOrganisation), SettingsUtil::storeFileName());
}

} // namespace

void SettingsUtil::setValue(const QString& key, const QVariant& value)
{
    const auto settings = openStore();
    settings->setValue(key, value);
    settings->sync();
}

QVariant SettingsUtil::value(const QString& key, const QVariant& defaultValue)
{
    return openStore()->value(key, defaultValue);
}

QString SettingsUtil::getApplicationName()
{
    const QString role = isStudentApp() == 1 ? QStringLiteral("student") : QStringLiteral("teacher");
    return PathUtil::getAppDir() + role + QStringLiteral("student_teaching_platform");
}

QString SettingsUtil::storeFileName()
{
    // The application name holds a whole folder path. "/" would make sub-folders, and two folders
    // could fold onto one name once unsafe characters are replaced, so a short hash of the full
    // name keeps one store per folder and role.
    const QString name = getApplicationName();
    QString readable = name;
    readable.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]+")), QStringLiteral("_"));
    if (readable.size() > 80)
        readable = readable.right(80);
    const QByteArray hash
        = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return readable + QLatin1Char('-') + QString::fromLatin1(hash);
}

QString SettingsUtil::storeFilePath()
{
    return openStore()->fileName();
}

QString SettingsUtil::getSystemInfo()
{
    return QStringLiteral("version:%1, production name:%2, kernel version:%3, cpu architecture:%4")
        .arg(QSysInfo::productVersion(), QSysInfo::prettyProductName(), QSysInfo::kernelVersion(),
            QSysInfo::currentCpuArchitecture());
}
