#pragma once

#include <QString>

// Opens web pages of the operator's sites in the desktop's browser.
namespace WebPageOpener {
// An address without credentials; it is logged whole. False when the desktop could not open it.
bool openPage(const QString& url, const QString& what);
// An address that carries a sign-in token: opened only where BaseApis::maySendToken allows it, and
// logged by its origin alone. False when it was refused or could not be opened.
bool openSignedIn(const QString& url, const QString& what);
} // namespace WebPageOpener
