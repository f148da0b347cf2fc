#include "session/login/studentlogincontroller.h"

#include "biz/httpapi/entity/httpentity.h"
#include "biz/httpapi/entity/loginentity.h"
#include "biz/httpapi/studentapis.h"
#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "utility/jsonutil.h"
#include "utility/possibleidutil.h"

#include <QtDebug>

EntityNetworkReplyHolder* StudentLoginController::requestLogin(
    const QString& account, const QString& password)
{
    return Singleton<StudentApis>::instance()->login(this, account, password);
}

bool StudentLoginController::onWebLoginSuccess(const QString& response)
{
    HttpEntity<StudentLoginDataEntity> reply;
    if (!fromJson(response, reply))
        return false;
    if (reply.data.id.isEmpty()) {
        // Without the user's id nothing after the login can work.
        qCritical("login reply holds no student record");
        return false;
    }
    PossibleIdUtil::setPossibleId(reply.data.id);
    Singleton<StudentCurrentUser>::instance()->setLoginData(reply.data);
    return onWebLoginSuccessBase(response, reply.data.id);
}

QString StudentLoginController::avatarUrl() const
{
    return Singleton<StudentCurrentUser>::instance()->getAvatar();
}
