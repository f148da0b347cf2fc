/*
 * Builds the addresses of the API, the web pages and the line test from two pieces of process-wide
 * state: the configuration, read once on first use, and the current network line. Environment 0
 * sends the API and web page builders to the LAN test server; otherwise the line picks the host.
 * While reading, the plain http origins that the configuration names are collected, and
 * maySendToken later checks addresses against that set. A reload replaces the whole configuration
 * but leaves the line as it is.
 */
#include "biz/httpapi/baseapis.h"

#include "role/buildrole.h"
#include "utility/startupconfig.h"

#include <QSet>
#include <QUrl>
#include <QtDebug>

namespace {

// One complete reading of the configuration. Origins and the set of plain origins are replaced
// together, so the set matches the origins in use.
struct ApiConfig
{
    int environment = 2;
    bool mock = false;
    ServerOrigins origins;
    // The plain-http origins that the configuration itself names.
    QSet<QString> configuredPlainOrigins;
};

// An "http(s)://host[:port]" origin without trailing slash, or empty when the text is not one.
QString normalisedOrigin(const QString& text)
{
    QString trimmed = text.trimmed();
    // Must come before the path check below: a single trailing slash would parse as the path "/"
    // and the origin would be refused.
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty() || !url.path().isEmpty() || url.hasQuery() || url.hasFragment()
        || !url.userInfo().isEmpty())
        return QString();
    return url.toString(QUrl::FullyEncoded);
}

// Returns the configured origin, or the default when the key is empty or unusable. Only a
// configured value can enter plainOrigins; a default never does, even if it is plain http.
QString configuredOrigin(const QString& key, const QString& defaultOrigin, QSet<QString>* plainOrigins)
{
    const QString configured = StartupConfig::value(key);
    if (configured.isEmpty())
        return defaultOrigin;
    const QString origin = normalisedOrigin(configured);
    if (origin.isEmpty()) {
        // Names the key but leaves the refused text out of the log.
        qWarning("server config: %s is not an http(s) origin, using %s", qUtf8Printable(key),
            qUtf8Printable(defaultOrigin));
        return defaultOrigin;
    }
    // Tested on the normalised text, so the lower-case prefix is enough.
    if (origin.startsWith(QLatin1String("http:")))
        plainOrigins->insert(origin);
    return origin;
}

ApiConfig readConfig()
{
    ApiConfig config;
    const ServerOrigins defaults = ServerOrigins::builtInDefaults();
    config.environment = StartupConfig::intValue(QStringLiteral("server/environment"), 2);
    config.mock = StartupConfig::boolValue(QStringLiteral("http/mock"), false);
    config.origins.mainApi = configuredOrigin(
        QStringLiteral("server/main_api_origin"), defaults.mainApi, &config.configuredPlainOrigins);
    config.origins.mainWeb = configuredOrigin(
        QStringLiteral("server/main_web_origin"), defaults.mainWeb, &config.configuredPlainOrigins);
    config.origins.us
        = configuredOrigin(QStringLiteral("server/us_origin"), defaults.us, &config.configuredPlainOrigins);
    config.origins.eu
        = configuredOrigin(QStringLiteral("server/eu_origin"), defaults.eu, &config.configuredPlainOrigins);
    config.origins.sg
        = configuredOrigin(QStringLiteral("server/sg_origin"), defaults.sg, &config.configuredPlainOrigins);
    config.origins.defaultMobile = configuredOrigin(
        QStringLiteral("server/default_origin"), defaults.defaultMobile, &config.configuredPlainOrigins);
    config.origins.userSite = configuredOrigin(
        QStringLiteral("server/user_site_origin"), defaults.userSite, &config.configuredPlainOrigins);
    config.origins.lanTest = configuredOrigin(
        QStringLiteral("server/lan_test_origin"), defaults.lanTest, &config.configuredPlainOrigins);
    config.origins.recordSite = configuredOrigin(
        QStringLiteral("server/record_site_origin"), defaults.recordSite, &config.configuredPlainOrigins);
    // The configured origins printed here hold no user name or password, since normalisedOrigin
    // refuses user info.
    qInfo(
        "server config: environment:%d, mock:%d, main api:%s, main web:%s, us:%s, eu:%s, sg:%s, default:%s, "
        "user site:%s, lan test:%s, record site:%s",
        config.environment, config.mock ? 1 : 0, qUtf8Printable(config.origins.mainApi),
        qUtf8Printable(config.origins.mainWeb), qUtf8Printable(config.origins.us),
        qUtf8Printable(config.origins.eu), qUtf8Printable(config.origins.sg),
        qUtf8Printable(config.origins.defaultMobile), qUtf8Printable(config.origins.userSite),
        qUtf8Printable(config.origins.lanTest), qUtf8Printable(config.origins.recordSite));
    return config;
}

// The static is initialised by the first caller. The reference is writable so that
// reloadConfiguration can replace the content in place.
ApiConfig& config()
{
    static ApiConfig current = readConfig();
    return current;
}

// Written and read on the GUI thread only.
NETLINK_TYPE g_netLinkType = NETLINK_MAIN;

QString lanBase()
{
    return config().origins.lanTest + QStringLiteral("/hook");
}

bool isLanEnvironment()
{
    return config().environment == 0;
}

} // namespace

// Apart from recordSite these are plain http, so maySendToken refuses them until the configuration
// names the same origin itself.
ServerOrigins ServerOrigins::builtInDefaults()
{
    ServerOrigins origins;
    origins.mainApi = QStringLiteral("http://api.norvale.example");
    origins.mainWeb = QStringLiteral("http://www.norvale.example");
    origins.us = QStringLiteral("http://us.norvale.example");
    origins.eu = QStringLiteral("http://eu.norvale.example");
    origins.sg = QStringLiteral("http://sg.norvale.example");
    origins.defaultMobile = QStringLiteral("http://m.norvale.example");
    origins.userSite = QStringLiteral("http://user.norvale.example");
    origins.lanTest = QStringLiteral("http://test.norvale.lan");
    origins.recordSite = QStringLiteral("https://record.norvale.example");
    return origins;
}

int BaseApis::getServerEnvironment()
{
    return config().environment;
}

bool BaseApis::isMockHttpEnabled()
{
    return config().mock;
}

// The web flag matters on the main line only, which has separate web and API hosts; the other
// lines serve both from one origin. The environment is not looked at here, so callers that must
// honour the LAN server check it first.
QString BaseApis::getServerBaseUrl(NETLINK_TYPE line, bool web)
{
    qDebug("netLinkType:%d", static_cast<int>(line));
    const ServerOrigins& origins = config().origins;
    // Switching on the plain number lets values outside the enumerators reach the default branch,
    // for example 7, which gives the default mobile host.
    switch (static_cast<int>(line)) {
    case NETLINK_MAIN:
        return web ? origins.mainWeb : origins.mainApi + QStringLiteral("/new");
    case NETLINK_US:
        return origins.us;
    case NETLINK_EU:
        return origins.eu;
    case NETLINK_SG:
        return origins.sg;
    default:
        return origins.defaultMobile;
    }
}

NETLINK_TYPE BaseApis::getNetLinkType()
{
    return g_netLinkType;
}

// Takes effect with the next address built; strings already returned keep their host. The value is
// not range-checked.
void BaseApis::setNetLinkType(NETLINK_TYPE line)
{
    g_netLinkType = line;
}

// The path must begin with a slash. On line US, "/Public/kv" gives the US origin plus
// "/NV1/Public/kv".
QString BaseApis::getApiUrl(const QString& path)
{
    if (isLanEnvironment())
        return lanBase() + QStringLiteral("/NV1") + path;
    return getServerBaseUrl(g_netLinkType, false) + QStringLiteral("/NV1") + path;
}

QString BaseApis::getWebPageUrl(const QString& path)
{
    if (isLanEnvironment())
        return lanBase() + path;
    return getServerBaseUrl(g_netLinkType, true) + path;
}

// The sign-in page is on the web base of the current line, while targetOrigin only decides where
// the user lands afterwards. An empty page leaves out the url= part altogether.
QString BaseApis::fastLoginUrl(const QString& token, const QString& page, const QString& targetOrigin)
{
    const QString base = isLanEnvironment() ? lanBase() : getServerBaseUrl(g_netLinkType, true);
    const QString path = isStudentApp() != 0 ? QStringLiteral("/Web/Index/fast_login?")
                                             : QStringLiteral("/Web/Index/fast_login_tch?");
    // Encoding keeps reserved characters of the token from splitting the query: "a+b&c" becomes
    // "a%2Bb%26c".
    QString url
        = base + path + QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(token));
    if (!page.isEmpty())
        url += QStringLiteral("&url=") + QString::fromLatin1(QUrl::toPercentEncoding(targetOrigin + page));
    return url;
}

QString BaseApis::getFastLoginUrl(const QString& token, const QString& page)
{
    const QString target = isLanEnvironment() ? lanBase() : getServerBaseUrl(g_netLinkType, true);
    return fastLoginUrl(token, page, target);
}

// Differs from getFastLoginUrl only in the landing origin; under the LAN environment both give the
// same address.
QString BaseApis::getFastLoginUserSiteUrl(const QString& token, const QString& page)
{
    const QString target = isLanEnvironment() ? lanBase() : config().origins.userSite;
    return fastLoginUrl(token, page, target);
}

// Has no "/NV1" part; for the main line the result is the main API origin plus "/new/Public/test".
QString BaseApis::getNetworkingTestUrl(NETLINK_TYPE line)
{
    return getServerBaseUrl(line, false) + QStringLiteral("/Public/test");
}

bool BaseApis::maySendToken(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString origin
        = parsed.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
              .toString(QUrl::FullyEncoded);
    return config().configuredPlainOrigins.contains(origin);
}

// Returns a copy, which a later reload does not change.
ServerOrigins BaseApis::origins()
{
    return config().origins;
}

void BaseApis::reloadConfiguration()
{
    // Has to run before readConfig, which takes its values from StartupConfig and would otherwise
    // see the old ones.
    StartupConfig::reload();
    config() = readConfig();
}
