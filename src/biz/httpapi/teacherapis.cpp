/*
 * Sends the teacher's login and fast-land-token requests by handing teacher endpoints to
 * StudentApis::request and returning the reply holder it gives.
 */
#include "biz/httpapi/teacherapis.h"

#include "biz/httpapi/studentapis.h"
#include "mgr/http/mockentitynetworkreplyholder.h"
#include "mgr/http/mockhttpresponsemgr.h"
#include "mgr/singleton.h"

EntityNetworkReplyHolder* TeacherApis::login(
    QObject* receiver, const QString& username, const QString& password)
{
    // With mocking on, the answer is looked up under "teacher.login" and no request goes through
    // StudentApis.
    if (BaseApis::isMockHttpEnabled())
        return new MockEntityNetworkReplyHolder(receiver,
            Singleton<MockHttpResponseMgr>::instance()->getResponse(QStringLiteral("teacher.login")));
    return StudentApis::request(receiver, ApiEndpoints::kTeacherLogin,
        StudentApis::loginParams(username, password, QStringLiteral("16")));
}

EntityNetworkReplyHolder* TeacherApis::getFastLandToken(QObject* receiver)
{
    return StudentApis::request(receiver, ApiEndpoints::kTeacherFastLandToken, {});
}
