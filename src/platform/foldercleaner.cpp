#include "platform/foldercleaner.h"

#include <QFile>
#include <QtDebug>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FolderCleaner {

namespace {

// Folders deeper than this are not entered; a download folder is a few levels deep.
constexpr int kMaxDepth = 64;

// Cleans the folder open as dirFd (and closes it).
void cleanFolder(int dirFd, int depth, Result& result)
{
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return;
    }
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.')
            continue; // ".", ".." and hidden entries
        struct stat st;
        if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(st.st_mode)) {
            if (unlinkat(dirfd(dir), name, 0) == 0) {
                ++result.deleted;
            } else {
                ++result.failed;
                qWarning("cannot delete %s", name);
            }
        } else if (S_ISDIR(st.st_mode) && depth < kMaxDepth) {
            // O_NOFOLLOW: a folder replaced by a link since fstatat is not entered.
            const int child = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                cleanFolder(child, depth + 1, result);
        }
        // Links, sockets, devices and pipes stay as they are.
    }
    closedir(dir);
}

} // namespace

Result deleteFiles(const QString& folder)
{
    Result result;
    if (folder.isEmpty())
        return result;
    const QByteArray path = QFile::encodeName(folder);
    const int fd = open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        qWarning("cannot open the folder %s to clear it", qUtf8Printable(folder));
        return result;
    }
    result.opened = true;
    cleanFolder(fd, 0, result);
    qInfo("cleared %s: %d files deleted, %d not", qUtf8Printable(folder), result.deleted, result.failed);
    return result;
}

} // namespace FolderCleaner
