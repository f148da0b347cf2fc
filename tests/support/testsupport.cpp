/*
 * Resolves program names against folders fixed at compile time, and gives tests user folders of
 * their own. The existence of a file is checked only for helpers; the other lookups return a path
 * whether or not it exists.
 */
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TestSupport {

QString programPath(const QString& name)
{
    return QDir(QStringLiteral(NORVALE_TEST_BIN_DIR_STR)).filePath(name);
}

QString programWithTestHooksPath(const QString& name)
{
    return QDir(QStringLiteral(NORVALE_TEST_PROGRAM_DIR_STR)).filePath(name);
}

QString helperPath(const QString& name)
{
    // A helper that reads the files installed beside a program runs from a folder of its own.
    const QDir helpers(QStringLiteral(NORVALE_TEST_HELPER_DIR_STR));
    // The name is used twice, as folder and as file: "x" gives beside/x/x. If that file is absent,
    // the plain helper folder is used.
    const QString beside = helpers.filePath(QStringLiteral("beside/%1/%1").arg(name));
    return QFileInfo::exists(beside) ? beside : helpers.filePath(name);
}

QProcessEnvironment environmentWithHome(const QString& folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.insert(QLatin1String(variable), QDir(folder).filePath(QLatin1String(variable)));
    return environment;
}

bool resetUserFolders()
{
    const QString home = QDir::cleanPath(QString::fromLocal8Bit(qgetenv("HOME")));
    // The closing slash makes the prefix match whole folder names, so neither testhome itself nor
    // a sibling such as testhome2 passes.
    const QString testHomes
        = QDir::cleanPath(QStringLiteral(NORVALE_TEST_BIN_DIR_STR "/testhome")) + QLatin1Char('/');
    if (!home.startsWith(testHomes))
        return false;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString folder = QDir::cleanPath(QString::fromLocal8Bit(qgetenv(variable)));
        // An unset variable gives an empty path, which fails here before anything is removed for
        // it.
        if (!folder.startsWith(home + QLatin1Char('/')))
            return false;
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }
    return true;
}

bool copyProgram(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    // QFile::copy refuses to overwrite, so an existing target gives false.
    return QFile::copy(from, to)
        && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace TestSupport
