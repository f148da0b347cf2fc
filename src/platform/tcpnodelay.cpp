/*
 * This code lists the process's own descriptors through /proc/self/fd, narrows them step by step
 * to internet stream sockets whose peer matches, and sets TCP_NODELAY on those.
 */
#include "platform/tcpnodelay.h"

#include <QDir>
#include <QHostAddress>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace TcpNoDelay {

int applyToConnectionsTo(const QString& host, int port)
{
    QHostAddress wanted;
    const bool literal = wanted.setAddress(host);
    int changed = 0;
    // QDir::System is needed because sockets are not regular files.
    const QStringList descriptors
        = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString& name : descriptors) {
        bool ok = false;
        const int fd = name.toInt(&ok);
        if (!ok)
            continue;
        int type = 0;
        socklen_t typeLength = sizeof(type);
        if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_STREAM)
            continue;
        sockaddr_storage peer {};
        socklen_t peerLength = sizeof(peer);
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
            continue;
        // Local stream sockets pass the SOCK_STREAM test too; they have no port and stop here.
        if (peer.ss_family != AF_INET && peer.ss_family != AF_INET6)
            continue;
        QHostAddress address(reinterpret_cast<const sockaddr*>(&peer));
        const int peerPort = peer.ss_family == AF_INET
            ? ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port)
            : ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port);
        if (peerPort != port || (literal && !address.isEqual(wanted, QHostAddress::TolerantConversion)))
            continue;
        int one = 1;
        if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one)) == 0)
            ++changed;
    }
    return changed;
}

} // namespace TcpNoDelay
