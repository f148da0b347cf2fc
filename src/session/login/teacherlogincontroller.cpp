/*
 * Supplies the teacher's part of a sign-in: it checks the two fields, sends the request, puts a
 * failed result into words and takes in the reply. A reply is used only when it parses and carries
 * an id. Then the id goes to PossibleIdUtil and the record to the TeacherCurrentUser singleton,
 * both before onWebLoginSuccessBase runs with the same response. A rejected reply leaves both
 * stores untouched.
 */
#include "session/login/teacherlogincontroller.h"

#include "biz/httpapi/entity/httpentity.h"
#include "biz/httpapi/entity/loginentity.h"
#include "biz/httpapi/teacherapis.h"
#include "mgr/singleton.h"
#include "mgr/teachercurrentuser.h"
#include "utility/jsonutil.h"
#include "utility/networkerrorutil.h"
#include "utility/possibleidutil.h"

#include <QtDebug>

QString TeacherLoginController::checkInput(const QString& account, const QString& password) const
{
    // An empty result means that nothing is wrong. The account is tested first, so two empty
    // fields report the email.
    if (account.isEmpty())
        return QStringLiteral("empty email");
    if (password.isEmpty())
        return QStringLiteral("empty password");
    return QString();
}

QString TeacherLoginController::loginErrorText(const BaseEntity& result) const
{
    switch (result.errorCode) {
    case 404:
        return QStringLiteral("user not exist");
    case 410:
        return QStringLiteral("wrong password");
    case 500:
        return QStringLiteral(" Get Agora certification failure");
    case 501:
        return QStringLiteral("Get Agora config failure");
    case kUnreadableReply:
        return QStringLiteral("wrong server response");
    default:
        break;
    }
    // The lookup takes the negated code, while the brackets show the code unchanged. A code of -3
    // without a known name gives "login failed!please check your network![-3]"; a known name is
    // put before the bracket with a dot.
    const QString network = NetworkErrorUtil::errorName(-result.errorCode);
    return QStringLiteral("login failed!please check your network!%1[%2]")
        .arg(network.isEmpty() ? QString() : network + QLatin1Char('.'))
        .arg(result.errorCode);
}

EntityNetworkReplyHolder* TeacherLoginController::requestLogin(
    const QString& account, const QString& password)
{
    return Singleton<TeacherApis>::instance()->login(this, account, password);
}

bool TeacherLoginController::onWebLoginSuccess(const QString& response)
{
    HttpEntity<TeacherLoginDataEntity> reply;
    if (!fromJson(response, reply))
        return false;
    if (reply.data.id.isEmpty()) {
        // Without the user's id nothing after the login can work.
        qCritical("login reply holds no teacher record");
        return false;
    }
    PossibleIdUtil::setPossibleId(reply.data.id);
    Singleton<TeacherCurrentUser>::instance()->setLoginData(reply.data);
    return onWebLoginSuccessBase(response, reply.data.id);
}

QString TeacherLoginController::avatarUrl() const
{
    // The saved form keeps the student's picture only.
    return QString();
}
