#pragma once

#include <QString>

// Turns Nagle's algorithm off (TCP_NODELAY) on this process's TCP connections to host:port. The MQTT
// libraries open their sockets themselves and offer no socket option, so the connections are found
// among the process's open descriptors once they are up. Without it every QoS 1 acknowledgement can
// stall for tens of milliseconds behind the peer's delayed ACK. host must be a literal address;
// a name matches by port alone. Returns how many connections were changed.
namespace TcpNoDelay {
int applyToConnectionsTo(const QString& host, int port);
}
