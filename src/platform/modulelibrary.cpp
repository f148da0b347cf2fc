/*
 * Finds a module's file in an ordered list of folders, loads it and looks up one entry in it.
 * resolve() builds on findModule(), which walks searchFolders() and takes the first match; the
 * folder list is worked out anew on each call.
 */
#include "platform/modulelibrary.h"

#include "utility/startupconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace ModuleLibrary {

QStringList searchFolders()
{
    const QString configured = StartupConfig::value(QStringLiteral("modules/folder")).trimmed();
    // A configured folder replaces the list, so a module missing there is not looked for beside
    // the program.
    if (!configured.isEmpty())
        return {configured};
    QStringList folders;
    // applicationDirPath() needs the application object; before it exists this folder is left out.
    if (QCoreApplication::instance())
        folders.append(QCoreApplication::applicationDirPath());
#ifdef NORVALE_BUILD_MODULE_DIR_STR
    folders.append(QStringLiteral(NORVALE_BUILD_MODULE_DIR_STR));
#endif
    // Both entries can be the same folder, which an error text would then name twice.
    folders.removeDuplicates();
    return folders;
}

QString findModule(const QString& name)
{
    const QString fileName = QStringLiteral("lib%1.so").arg(name);
    for (const QString& folder : searchFolders()) {
        const QFileInfo candidate(QDir(folder).filePath(fileName));
        // isFile() follows links, so a link to a library counts, while a folder of that name does
        // not.
        if (candidate.isFile())
            return candidate.absoluteFilePath();
    }
    return QString();
}

QFunctionPointer resolve(const QString& name, const char* symbol, QString* errorText)
{
    const QString path = findModule(name);
    if (path.isEmpty()) {
        if (errorText) {
            *errorText = QStringLiteral("module lib%1.so not found in %2")
                             .arg(name, searchFolders().join(QStringLiteral(", ")));
        }
        return nullptr;
    }
    // QLibrary counts the loads of one file per process, so every call shares the one copy; the
    // object is never unloaded (the module's code stays in use by the objects it made).
    QLibrary library(path);
    if (!library.load()) {
        if (errorText)
            *errorText = QStringLiteral("module %1 cannot be loaded: %2").arg(path, library.errorString());
        return nullptr;
    }
    const QFunctionPointer entry = library.resolve(symbol);
    if (!entry && errorText) {
        *errorText = QStringLiteral("module %1 has no entry %2: %3")
                         .arg(path, QString::fromLatin1(symbol), library.errorString());
    }
    return entry;
}

} // namespace ModuleLibrary
