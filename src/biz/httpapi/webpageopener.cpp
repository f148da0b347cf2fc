/*
 * Hands addresses to the desktop through QDesktopServices and logs the outcome. openPage passes
 * its address straight on, while openSignedIn first asks BaseApis::maySendToken and stops there on
 * a refusal.
 */
#include "biz/httpapi/webpageopener.h"

#include "biz/httpapi/baseapis.h"

#include <QDesktopServices>
#include <QUrl>
#include <QtDebug>

namespace WebPageOpener {

bool openPage(const QString& url, const QString& what)
{
    const bool opened = QDesktopServices::openUrl(QUrl(url));
    qInfo("open %s page:%s, opened:%d", qUtf8Printable(what), qUtf8Printable(url), opened ? 1 : 0);
    return opened;
}

bool openSignedIn(const QString& url, const QString& what)
{
    const QUrl parsed(url);
    // Dropping the path, query, fragment and user info leaves scheme, host and port, so a token
    // carried in those parts stays out of the log lines below.
    const QString origin
        = parsed.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
              .toString();
    if (!BaseApis::maySendToken(url)) {
        qWarning("open %s page refused: %s is plain http and not a configured origin; the sign-in token "
                 "is not sent",
            qUtf8Printable(what), qUtf8Printable(origin));
        return false;
    }
    const bool opened = QDesktopServices::openUrl(parsed);
    qInfo("open %s page on %s, opened:%d", qUtf8Printable(what), qUtf8Printable(origin), opened ? 1 : 0);
    return opened;
}

} // namespace WebPageOpener
