#pragma once

#include "standin-server/standinapi.h"

#include <QString>

// Points this process's client code at a stand-in operator API: every server origin (all lines,
// the user site and the LAN test server) becomes `origin`, the production environment and the
// network line 0 are chosen, and the canned responses are switched off.
namespace StandInClient {
void pointAt(const QString& origin);
// Switches the canned responses on or off (start-up configuration read again).
void setMockHttp(bool enabled);
// Signs account in at the stand-in this process points at, with the login request the login window
// sends (student or teacher login by the account's role), so that this process's HTTP client holds
// the session the stand-in issued and sends it with every later request. Waits at most 10 s for the
// answer; false with the reason in error (and in a warning) when the login was refused or not
// answered.
bool signIn(const StandInApi::Account& account, QString* error = nullptr);
// The one way a test sets up a stand-in of its own: starts api on loopback and points this process's
// client at it (pointAt); with an account, also signs it in there (signIn). False with the reason in
// error (and in a warning).
bool start(StandInApi& api, QString* error = nullptr);
bool start(StandInApi& api, const StandInApi::Account& account, QString* error = nullptr);
} // namespace StandInClient
