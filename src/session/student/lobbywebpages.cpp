/*
 * Builds the addresses of the lobby's pages without opening them. The origins come from BaseApis;
 * lesson, booking and recording pages go through a fast login that is given the token and the
 * target page.
 */
#include "session/student/lobbywebpages.h"

#include "biz/httpapi/baseapis.h"

#include <QUrl>

namespace {
QString encoded(const QString& text)
{
    // Characters such as "&", "+" and "/" are escaped, so a token cannot break out of its query
    // parameter. The result is plain ASCII, which fromLatin1 keeps intact.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}
} // namespace

namespace LobbyWebPages {

QString helpCentre()
{
    return BaseApis::getWebPageUrl(QStringLiteral("/Web/PlatformInfo/index"));
}

QString customerService(const QString& token)
{
    return BaseApis::getWebPageUrl(QStringLiteral("/Index/forPlatform?windows=1&token=") + encoded(token));
}

QString orderClass(const QString& token)
{
    return BaseApis::getFastLoginUserSiteUrl(token, QStringLiteral("/BookClass/index/"));
}

QString lessonPage(const QString& token, bool prepare, const QString& classId)
{
    const QString page = prepare ? QStringLiteral("/MemberCenter/MySchedule/prepare/id/")
                                 : QStringLiteral("/MemberCenter/MySchedule/getMemo/id/");
    return BaseApis::getFastLoginUrl(token, page + encoded(classId));
}

QString recording(const QString& token, const QString& classId)
{
    const QString site = BaseApis::origins().recordSite;
    // The class id is encoded twice, first within the play address and again when that whole
    // address becomes the url parameter: "a/b" turns into "a%2Fb", then "a%252Fb".
    return site + QStringLiteral("/Web/Index/fast_login?token=") + encoded(token) + QStringLiteral("&url=")
        + encoded(site + QStringLiteral("/Web/Index/play/class_id/") + encoded(classId));
}

} // namespace LobbyWebPages
