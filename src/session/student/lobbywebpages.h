#pragma once

#include <QString>

// The web pages that the student lobby and its lesson cards open. Every address that carries a
// fast-login token is built on a configured origin with that origin's own scheme; open it with
// WebPageOpener::openSignedIn and never log it.
namespace LobbyWebPages {
// The help centre (no token).
QString helpCentre();
// The customer-service page of the web site, signed in with the token.
QString customerService(const QString& token);
// The booking page of the user site, through the web site's fast login.
QString orderClass(const QString& token);
// A lesson's preparation page (prepare) or its review notes, through the web site's fast login.
QString lessonPage(const QString& token, bool prepare, const QString& classId);
// A lesson's recording, through the recording site's own fast login.
QString recording(const QString& token, const QString& classId);
} // namespace LobbyWebPages
