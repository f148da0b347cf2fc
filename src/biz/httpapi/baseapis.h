#pragma once

#include <QString>

// The network line: 0 main line (the value at every start), 1 US, 2 EU, 3 SG; any other value is
// the default mobile host. One process-wide value, never saved.
enum NETLINK_TYPE : int
{
    NETLINK_MAIN = 0,
    NETLINK_US = 1,
    NETLINK_EU = 2,
    NETLINK_SG = 3,
};

// The origins of the operator's servers, each with its scheme ("http://host" or "https://host:port",
// no path, no trailing slash).
struct ServerOrigins
{
    QString mainApi; // line 0 API host; "/new" is appended
    QString mainWeb; // line 0 web host
    QString us;
    QString eu;
    QString sg;
    QString defaultMobile; // any other line
    QString userSite; // the user web site (booking pages)
    QString lanTest; // the LAN test server of environment 0, used with "/hook"
    QString recordSite; // the lesson recordings' web site

    static ServerOrigins builtInDefaults();
};

// The address rules of every API request, every web page opened signed-in, and the line test.
// Origins, the server environment and the canned-response switch are start-up configuration
// (StartupConfig keys "server/main_api_origin", "server/main_web_origin", "server/us_origin",
// "server/eu_origin", "server/sg_origin", "server/default_origin", "server/user_site_origin",
// "server/lan_test_origin", "server/record_site_origin", "server/environment", "http/mock"), read on
// first use, with built-in defaults; a value that is not an http(s) origin is replaced by its default
// with a warning.
class BaseApis
{
public:
    // 2: production hosts chosen by network line (the default); 0: the LAN test server for
    // everything. The URL builders treat every value but 0 as production.
    static int getServerEnvironment();
    // Canned responses in place of four endpoints (default off).
    static bool isMockHttpEnabled();

    static QString getServerBaseUrl(NETLINK_TYPE line, bool web);
    static NETLINK_TYPE getNetLinkType();
    static void setNetLinkType(NETLINK_TYPE line);

    // base of the current line + "/NV1" + path; environment 0: LAN origin + "/hook/NV1" + path.
    static QString getApiUrl(const QString& path);
    // web base of the current line + path; environment 0: LAN origin + "/hook" + path.
    static QString getWebPageUrl(const QString& path);
    // A browser URL that signs the user in with a one-time token and then shows `page` of the web
    // site (getFastLoginUrl) or of the user site (getFastLoginUserSiteUrl). The token and the
    // url= value are percent-encoded. These URLs carry a credential: never log them.
    static QString getFastLoginUrl(const QString& token, const QString& page);
    static QString getFastLoginUserSiteUrl(const QString& token, const QString& page);
    // The line test: API base of the line + "/Public/test", whatever the environment.
    static QString getNetworkingTestUrl(NETLINK_TYPE line);

    // Whether a browser address may carry a sign-in token: an https address, or a plain http one
    // only on an origin that the configuration names itself (never on a built-in default).
    static bool maySendToken(const QString& url);

    static ServerOrigins origins();
    // Reads the start-up configuration again (the file and the environment).
    static void reloadConfiguration();

private:
    static QString fastLoginUrl(const QString& token, const QString& page, const QString& targetOrigin);
};
