#pragma once

#include <QString>

// Points this process's client code at a stand-in operator API: every server origin (all lines,
// the user site and the LAN test server) becomes `origin`, the production environment and the
// network line 0 are chosen, and the canned responses are switched off.
namespace StandInClient {
void pointAt(const QString& origin);
// Switches the canned responses on or off (start-up configuration read again).
void setMockHttp(bool enabled);
} // namespace StandInClient
