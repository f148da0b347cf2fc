#include "support/standinclient.h"

#include "biz/httpapi/baseapis.h"
#include "utility/startupconfig.h"

namespace {
void setKey(const char* key, const QString& value)
{
    qputenv(StartupConfig::environmentName(QLatin1String(key)).toLatin1().constData(), value.toUtf8());
}
} // namespace

namespace StandInClient {

void pointAt(const QString& origin)
{
    for (const char* key : {"server/main_api_origin", "server/main_web_origin", "server/us_origin",
             "server/eu_origin", "server/sg_origin", "server/default_origin", "server/user_site_origin",
             "server/lan_test_origin", "server/record_site_origin"})
        setKey(key, origin);
    setKey("server/environment", QStringLiteral("2"));
    setKey("http/mock", QStringLiteral("0"));
    BaseApis::reloadConfiguration();
    BaseApis::setNetLinkType(NETLINK_MAIN);
}

void setMockHttp(bool enabled)
{
    setKey("http/mock", enabled ? QStringLiteral("1") : QStringLiteral("0"));
    BaseApis::reloadConfiguration();
}

} // namespace StandInClient
