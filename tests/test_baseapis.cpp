// Address rules: the base of every network line, API and web-page URLs, the LAN test environment,
// fast-login URLs, and where the origins and switches come from (built-in defaults, the config
// file beside the settings, environment variables).
#include "biz/httpapi/baseapis.h"
#include "utility/startupconfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>
#include <QtTest>

namespace {

// These are the settings that the tests clear between runs. A key that a test sets but that is
// absent here would stay in the environment and change the results of later tests.
const char* const kKeys[] = {"server/main_api_origin", "server/main_web_origin", "server/us_origin",
    "server/eu_origin", "server/sg_origin", "server/default_origin", "server/user_site_origin",
    "server/lan_test_origin", "server/environment", "http/mock"};

void clearEnvironment()
{
    for (const char* key : kKeys)
        qunsetenv(StartupConfig::environmentName(QLatin1String(key)).toLatin1().constData());
}

// Takes the setting's key, not the variable's name; StartupConfig::environmentName does the
// mapping, so the tests follow its naming rule. The temporary byte array lives until the call
// ends, which is long enough because qputenv copies the name.
void setEnv(const char* key, const QString& value)
{
    qputenv(StartupConfig::environmentName(QLatin1String(key)).toLatin1().constData(), value.toUtf8());
}

} // namespace

// BaseApis keeps its origins and selected line in static state, so init and cleanup bring both to
// a known point around each test function and each data row. A changed variable or file counts
// only after reloadConfiguration.
class TestBaseApis : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void builtInDefaultsAndSwitches();
    void linesTable_data();
    void linesTable();
    void lanEnvironmentUsesHookButLineTestStaysProduction();
    void fastLoginUrlsEncodeTokenAndTarget();
    void configFileThenEnvironmentOverride();
    void invalidOriginFallsBackToDefault_data();
    void invalidOriginFallsBackToDefault();

private:
    void writeConfigFile(const QByteArray& text);
};

// Removes leftovers from the environment and the config file before setting the origins, then
// reloads so that BaseApis sees them. The line is set separately, since a previous row may have
// selected another one.
void TestBaseApis::init()
{
    clearEnvironment();
    QFile::remove(StartupConfig::filePath());
    // Distinct loopback origins per line, as a local run configures them.
    setEnv("server/main_api_origin", "http://127.0.0.1:18001");
    setEnv("server/main_web_origin", "http://127.0.0.1:18002");
    setEnv("server/us_origin", "http://127.0.0.1:18003");
    setEnv("server/eu_origin", "https://127.0.0.1:18004/");
    setEnv("server/sg_origin", "http://127.0.0.1:18005");
    setEnv("server/default_origin", "http://127.0.0.1:18006");
    setEnv("server/user_site_origin", "http://127.0.0.1:18007");
    setEnv("server/lan_test_origin", "http://127.0.0.1:18008");
    BaseApis::reloadConfiguration();
    BaseApis::setNetLinkType(NETLINK_MAIN);
}

// Reloading after the clearing leaves the built-in defaults in force rather than the loopback
// origins.
void TestBaseApis::cleanup()
{
    clearEnvironment();
    QFile::remove(StartupConfig::filePath());
    BaseApis::reloadConfiguration();
    BaseApis::setNetLinkType(NETLINK_MAIN);
}

// Creates the settings folder if needed and replaces any earlier file. The QFile closes when the
// helper returns, so the text is on disk before the caller reloads.
void TestBaseApis::writeConfigFile(const QByteArray& text)
{
    const QString path = StartupConfig::filePath();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

void TestBaseApis::builtInDefaultsAndSwitches()
{
    // init has just set an origin for each server, so these must go before the defaults can show.
    clearEnvironment();
    BaseApis::reloadConfiguration();
    QCOMPARE(BaseApis::getServerEnvironment(), 2);
    QCOMPARE(BaseApis::isMockHttpEnabled(), false);
    QCOMPARE(BaseApis::getNetLinkType(), NETLINK_MAIN);
    const ServerOrigins defaults = ServerOrigins::builtInDefaults();
    QCOMPARE(BaseApis::getApiUrl("/Public/bannerList"), defaults.mainApi + "/new/NV1/Public/bannerList");
    const QStringList all {defaults.mainApi, defaults.mainWeb, defaults.us, defaults.eu, defaults.sg,
        defaults.defaultMobile, defaults.userSite, defaults.lanTest};
    // Addresses are made by appending paths that begin with a slash, so an origin must carry no
    // path and no closing slash. For the main line the parts are origin, "/new", "/NV1" and then
    // the page.
    for (const QString& origin : all) {
        QVERIFY2(origin.startsWith("http://") && !origin.endsWith('/'), qPrintable(origin));
        QCOMPARE(QUrl(origin).path(), QString());
    }
}

// The main line is the special one: it has separate API and web origins, and its API base gains
// "/new". The other rows use one origin for both.
void TestBaseApis::linesTable_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("apiBase");
    QTest::addColumn<QString>("webBase");

    QTest::newRow("0-main") << 0 << "http://127.0.0.1:18001/new"
                            << "http://127.0.0.1:18002";
    QTest::newRow("1-us") << 1 << "http://127.0.0.1:18003"
                          << "http://127.0.0.1:18003";
    QTest::newRow("2-eu") << 2 << "https://127.0.0.1:18004"
                          << "https://127.0.0.1:18004";
    QTest::newRow("3-sg") << 3 << "http://127.0.0.1:18005"
                          << "http://127.0.0.1:18005";
    QTest::newRow("7-default") << 7 << "http://127.0.0.1:18006"
                               << "http://127.0.0.1:18006";
    // A number that names no server, such as -1, still gets a usable address from the default
    // origin.
    QTest::newRow("minus-1-default") << -1 << "http://127.0.0.1:18006"
                                     << "http://127.0.0.1:18006";
}

void TestBaseApis::linesTable()
{
    QFETCH(int, line);
    QFETCH(QString, apiBase);
    QFETCH(QString, webBase);
    const auto type = static_cast<NETLINK_TYPE>(line);

    QCOMPARE(BaseApis::getServerBaseUrl(type, false), apiBase);
    QCOMPARE(BaseApis::getServerBaseUrl(type, true), webBase);
    // The line is passed in and the selected one is still main here, so the test address depends
    // on the argument alone. It also has no "/NV1" part.
    QCOMPARE(BaseApis::getNetworkingTestUrl(type), apiBase + "/Public/test");

    BaseApis::setNetLinkType(type);
    // The number comes back as it was set, even -1; falling back to the default origin does not
    // rewrite the selection.
    QCOMPARE(static_cast<int>(BaseApis::getNetLinkType()), line);
    QCOMPARE(BaseApis::getApiUrl("/PcClass/classInfo"), apiBase + "/NV1/PcClass/classInfo");
    QCOMPARE(BaseApis::getApiUrl(QString()), apiBase + "/NV1");
    QCOMPARE(BaseApis::getWebPageUrl("/Web/PlatformInfo/index"), webBase + "/Web/PlatformInfo/index");
    // An empty page leaves out the "url" parameter altogether instead of sending it blank.
    QCOMPARE(BaseApis::getFastLoginUrl("t1", QString()), webBase + "/Web/Index/fast_login?token=t1");
}

// Environment 0 sends API, web page and fast-login addresses to the LAN origin with "/hook" added,
// whichever line is selected. The network test keeps the line's own address, so lines can still be
// compared.
void TestBaseApis::lanEnvironmentUsesHookButLineTestStaysProduction()
{
    setEnv("server/environment", "0");
    BaseApis::reloadConfiguration();
    QCOMPARE(BaseApis::getServerEnvironment(), 0);
    for (const int line : {0, 2, 7}) {
        BaseApis::setNetLinkType(static_cast<NETLINK_TYPE>(line));
        QCOMPARE(BaseApis::getApiUrl("/Public/bannerList"),
            QStringLiteral("http://127.0.0.1:18008/hook/NV1/Public/bannerList"));
        QCOMPARE(BaseApis::getWebPageUrl("/Web/PlatformInfo/index"),
            QStringLiteral("http://127.0.0.1:18008/hook/Web/PlatformInfo/index"));
        QCOMPARE(BaseApis::getFastLoginUrl("t", QString()),
            QStringLiteral("http://127.0.0.1:18008/hook/Web/Index/fast_login?token=t"));
        // In this environment the user site's own origin, port 18007, gives way to the LAN one.
        // The target is percent-encoded because it travels as a query value.
        QCOMPARE(BaseApis::getFastLoginUserSiteUrl("t", "/BookClass/index/"),
            QStringLiteral("http://127.0.0.1:18008/hook/Web/Index/fast_login?token=t&url=")
                + QUrl::toPercentEncoding("http://127.0.0.1:18008/hook/BookClass/index/"));
    }
    QCOMPARE(BaseApis::getNetworkingTestUrl(NETLINK_MAIN),
        QStringLiteral("http://127.0.0.1:18001/new/Public/test"));
    QCOMPARE(
        BaseApis::getNetworkingTestUrl(NETLINK_SG), QStringLiteral("http://127.0.0.1:18005/Public/test"));
}

void TestBaseApis::fastLoginUrlsEncodeTokenAndTarget()
{
    // A token or page holding "&", "=", "+" or "?" must not change what the web site reads.
    const QString token = QStringLiteral("a+b/c=d&e");
    // The page has its own query. Left unencoded, its "&x=1" would split off as a third item of
    // the outer query, which the count of 2 below would catch.
    const QString page = QStringLiteral("/MemberCenter/Index?ccid=42&x=1");
    BaseApis::setNetLinkType(NETLINK_EU);
    const QUrl url(BaseApis::getFastLoginUrl(token, page));
    QCOMPARE(url.toString(QUrl::RemoveQuery), QStringLiteral("https://127.0.0.1:18004/Web/Index/fast_login"));
    const QUrlQuery query(url);
    QCOMPARE(query.queryItems().size(), 2);
    QCOMPARE(query.queryItems().at(0).first, QStringLiteral("token"));
    QCOMPARE(query.queryItemValue("token", QUrl::FullyDecoded), token);
    QCOMPARE(
        query.queryItemValue("url", QUrl::FullyDecoded), QStringLiteral("https://127.0.0.1:18004") + page);

    BaseApis::setNetLinkType(NETLINK_MAIN);
    // Two origins meet in this address: the login page is on the main web origin, port 18002,
    // while its target is on the user site, port 18007.
    const QUrlQuery userSite(QUrl(BaseApis::getFastLoginUserSiteUrl(token, "/BookClass/index/")));
    QCOMPARE(userSite.queryItemValue("url", QUrl::FullyDecoded),
        QStringLiteral("http://127.0.0.1:18007/BookClass/index/"));
    QVERIFY(BaseApis::getFastLoginUserSiteUrl("t", "/p").startsWith(
        "http://127.0.0.1:18002/Web/Index/fast_login?"));
}

// Shows the order of precedence: an environment variable beats the config file, and the file beats
// the built-in default. Each key is settled by itself, so a file that names two origins leaves the
// others at their defaults.
void TestBaseApis::configFileThenEnvironmentOverride()
{
    clearEnvironment();
    // The section and the key together form the setting's name, so "us_origin" under "[server]" is
    // "server/us_origin".
    writeConfigFile("[server]\nmain_api_origin=https://api.deploy.example:8443\n"
                    "us_origin=http://us.deploy.example\nenvironment=2\n[http]\nmock=true\n");
    BaseApis::reloadConfiguration();
    QCOMPARE(BaseApis::getServerBaseUrl(NETLINK_MAIN, false),
        QStringLiteral("https://api.deploy.example:8443/new"));
    QCOMPARE(BaseApis::getServerBaseUrl(NETLINK_US, false), QStringLiteral("http://us.deploy.example"));
    QCOMPARE(BaseApis::getServerBaseUrl(NETLINK_SG, false), ServerOrigins::builtInDefaults().sg);
    QCOMPARE(BaseApis::isMockHttpEnabled(), true);

    setEnv("server/us_origin", "http://127.0.0.1:19999");
    // The variable must be able to switch off what the file switched on, so "off" has to count as
    // a value and not as unset.
    setEnv("http/mock", "off");
    BaseApis::reloadConfiguration();
    QCOMPARE(BaseApis::getServerBaseUrl(NETLINK_US, false), QStringLiteral("http://127.0.0.1:19999"));
    QCOMPARE(BaseApis::isMockHttpEnabled(), false);
    QCOMPARE(BaseApis::getServerBaseUrl(NETLINK_MAIN, false),
        QStringLiteral("https://api.deploy.example:8443/new"));
}

// An origin is accepted as http or https with a host and nothing more; each row breaks one part of
// that rule.
void TestBaseApis::invalidOriginFallsBackToDefault_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("no-scheme") << "api.example";
    QTest::newRow("ftp") << "ftp://api.example";
    QTest::newRow("with-path") << "http://api.example/new";
    QTest::newRow("with-query") << "http://api.example?x=1";
    QTest::newRow("with-user") << "http://user:pw@api.example";
    QTest::newRow("blank-host") << "http://";
}

void TestBaseApis::invalidOriginFallsBackToDefault()
{
    QFETCH(QString, value);
    clearEnvironment();
    setEnv("server/sg_origin", value);
    BaseApis::reloadConfiguration();
    QCOMPARE(BaseApis::getServerBaseUrl(NETLINK_SG, false), ServerOrigins::builtInDefaults().sg);
}

QTEST_MAIN(TestBaseApis)
#include "test_baseapis.moc"
