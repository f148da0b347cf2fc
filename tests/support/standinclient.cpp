/*
 * Redirects this process's HTTP client by writing start-up settings into environment variables and
 * having BaseApis read them again. start() brings up the API, points the client at its origin and,
 * if given an account, calls signIn(), which turns the asynchronous login reply into a blocking
 * result. The settings are process-wide and stay until they are overwritten.
 */
#include "support/standinclient.h"

#include "biz/httpapi/apiendpoints.h"
#include "biz/httpapi/baseapis.h"
#include "biz/httpapi/studentapis.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "utility/startupconfig.h"

#include <QDebug>
#include <QTest>

namespace {
// Changes the variable only; callers follow up with BaseApis::reloadConfiguration() to have it
// read.
void setKey(const char* key, const QString& value)
{
    qputenv(StartupConfig::environmentName(QLatin1String(key)).toLatin1().constData(), value.toUtf8());
}

// The reason goes to the test's log as well, so a bare QVERIFY of a sign-in says why it failed.
void setError(QString* error, const QString& text)
{
    qWarning().noquote() << text;
    if (error)
        *error = text;
}

constexpr int kSignInWaitMs = 10000;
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

bool signIn(const StandInApi::Account& account, QString* error)
{
    // Context of the connections below. It dies when this function returns, after a time-out too,
    // so a late answer cannot write to locals that are gone.
    QObject receiver;
    const ApiEndpoint& endpoint = account.teacher ? ApiEndpoints::kTeacherLogin : ApiEndpoints::kStudentLogin;
    const QString source = account.teacher ? QStringLiteral("16") : QStringLiteral("15");
    EntityNetworkReplyHolder* reply = StudentApis::request(
        &receiver, endpoint, StudentApis::loginParams(account.username, account.password, source));
    bool ended = false;
    bool succeeded = false;
    QString failure;
    // Connected before the event loop runs again in qWaitFor(), so an answer delivered through the
    // loop is not missed.
    QObject::connect(reply, &EntityNetworkReplyHolder::signal_onSuccess, &receiver, [&] {
        succeeded = true;
        ended = true;
    });
    QObject::connect(reply, &EntityNetworkReplyHolder::signal_onFailure, &receiver, [&](BaseEntity refusal) {
        failure = refusal.toString();
        ended = true;
    });
    // Both outcomes set `ended`, so a refusal returns at once instead of using up the time limit;
    // `succeeded` tells the two apart.
    if (!QTest::qWaitFor([&] { return ended; }, kSignInWaitMs)) {
        setError(
            error, QStringLiteral("sign-in of %1: no answer in %2 ms").arg(account.id).arg(kSignInWaitMs));
        return false;
    }
    if (!succeeded)
        setError(error, QStringLiteral("sign-in of %1 refused: %2").arg(account.id, failure));
    return succeeded;
}

bool start(StandInApi& api, QString* error)
{
    // A failed start returns before pointAt(), so the client keeps its former origins.
    if (!api.start()) {
        setError(error, QStringLiteral("the stand-in operator API did not start on loopback"));
        return false;
    }
    pointAt(api.origin());
    return true;
}

bool start(StandInApi& api, const StandInApi::Account& account, QString* error)
{
    // The login is not tried when the start fails, so `error` keeps the reason of the step that
    // failed.
    return start(api, error) && signIn(account, error);
}

} // namespace StandInClient
