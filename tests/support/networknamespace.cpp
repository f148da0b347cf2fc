/*
 * Moves the calling thread into a named network namespace by opening its file under /var/run/netns
 * and passing the descriptor to setns().
 */
#include "support/networknamespace.h"

#include <QByteArray>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace NetworkNamespace {

bool enter(const QString& name, QString* error)
{
    const QByteArray path = QByteArrayLiteral("/var/run/netns/") + name.toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2")
                         .arg(QString::fromLocal8Bit(path), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // CLONE_NEWNET makes the kernel refuse a descriptor that belongs to another kind of namespace.
    const int rc = ::setns(fd, CLONE_NEWNET);
    // Kept because close() may overwrite errno.
    const int saved = errno;
    ::close(fd);
    if (rc != 0) {
        if (error)
            *error = QStringLiteral("setns %1: %2").arg(name, QString::fromLocal8Bit(std::strerror(saved)));
        return false;
    }
    return true;
}

} // namespace NetworkNamespace
