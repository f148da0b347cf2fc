/*
 * Keeps files and folders to their owner by a creation mask, by making folders with mode 0700 and
 * by taking wider permissions off existing entries. ensureDir() and restrictTree() both rely on
 * narrow(), which changes an entry only when it has bits outside 0700.
 */
#include "platform/privatefiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtDebug>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>

namespace {

constexpr mode_t kFolderMode = 0700;

// Takes every permission of group and others (and the special bits) off one entry, without
// following a link; true when its mode was changed.
bool narrow(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::lstat(name.constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return false;
    const mode_t mode = info.st_mode & 07777;
    // The owner's bits stay as they are: 0755 becomes 0700, 0644 becomes 0600, and 0500 needs no
    // change.
    const mode_t wanted = mode & 0700;
    if (mode == wanted)
        return false;
    if (::chmod(name.constData(), wanted) != 0) {
        qWarning("private files: cannot narrow %s: %s", qUtf8Printable(path), std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

namespace PrivateFiles {

void restrictNewFiles()
{
    ::umask(077);
}

bool ensureDir(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    // The missing folders, innermost first.
    QStringList missing;
    QString current = clean;
    // Climbs to the nearest existing folder. With only /a present, /a/b/c gives the list /a/b,
    // /a/b/c, which is the order mkdir needs.
    while (!QFileInfo::exists(current)) {
        missing.prepend(current);
        const QString parent = QFileInfo(current).absolutePath();
        if (parent == current)
            break;
        current = parent;
    }
    for (const QString& folder : qAsConst(missing)) {
        const QByteArray name = QFile::encodeName(folder);
        // EEXIST is no failure, since another process or thread may have made the folder after the
        // check above.
        if (::mkdir(name.constData(), kFolderMode) != 0 && errno != EEXIST) {
            qWarning("private files: cannot make %s: %s", qUtf8Printable(folder), std::strerror(errno));
            return false;
        }
        narrow(folder); // in case the creation mask let more through
    }
    const QFileInfo info(clean);
    // Something other than a folder may hold the name, which the EEXIST case lets through.
    if (!info.isDir())
        return false;
    if (missing.isEmpty())
        narrow(clean);
    return true;
}

int restrictTree(const QString& root)
{
    const QFileInfo rootInfo(root);
    if (!rootInfo.isDir() || rootInfo.isSymLink())
        return 0;
    int narrowed = narrow(root) ? 1 : 0;
    // Without FollowSymlinks the iterator does not descend into linked folders. Hidden and System
    // bring in dot files and entries such as sockets, which the default listing leaves out.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue;
        if (narrow(path))
            ++narrowed;
    }
    if (narrowed > 0)
        qInfo(
            "private files: %d entries under %s narrowed to the user alone", narrowed, qUtf8Printable(root));
    return narrowed;
}

} // namespace PrivateFiles
