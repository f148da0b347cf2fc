#include "session/login/logincontroller.h"

#include "biz/httpapi/entity/loginentity.h"
#include "biz/im/imserverconfig.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "live/zoliveparams.h"
#include "mgr/actionlog.h"
#include "mgr/globalcurrentuser.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "mgr/teachercurrentuser.h"
#include "mgr/zodevicemgr.h"
#include "mgr/zostrovamgr.h"
#include "utility/networkerrorutil.h"
#include "utility/possibleidutil.h"
#include "widget/login/logininfo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QtDebug>

LoginController::AutoLogin LoginController::autoLoginFor(bool allowed, const LoginInfo& saved, bool restarted)
{
    if (allowed && saved.shouldAutoLogin != 0)
        return AutoLogin::Chosen;
    if (restarted)
        return AutoLogin::Restart;
    return AutoLogin::None;
}

LoginController::LoginController(QObject* parent)
    : QObject(parent)
{
}

LoginController::~LoginController() = default;

QString LoginController::checkInput(const QString& account, const QString& password) const
{
    if (account.isEmpty())
        return QStringLiteral("手机号码为空");
    if (password.isEmpty())
        return QStringLiteral("密码为空");
    return QString();
}

QString LoginController::loginErrorText(const BaseEntity& result) const
{
    switch (result.errorCode) {
    case 404:
        return QStringLiteral("手机号不存在，请检查手机号");
    case 410:
        return QStringLiteral("密码错误");
    case 500:
        return QStringLiteral("认证失败");
    case 501:
        return QStringLiteral("配置失败");
    case kUnreadableReply:
        return QStringLiteral("服务器返回值错误");
    default:
        break;
    }
    const QString network = NetworkErrorUtil::errorText(-result.errorCode);
    return QStringLiteral("登陆失败，请检查网络！%1错误码[%2]")
        .arg(network.isEmpty() ? QString() : network + QLatin1Char('.'))
        .arg(result.errorCode);
}

QString LoginController::login(const Form& form)
{
    Form sent = form;
    sent.account = form.account.trimmed();
    sent.password = form.password.trimmed();
    const QString error = checkInput(sent.account, sent.password);
    if (!error.isEmpty()) {
        qCritical("checkInput failed.errorMsg:%s", qUtf8Printable(error));
        return error;
    }
    if (m_request) {
        // One login at a time: the earlier request reports nothing more.
        m_request->disconnect(this);
        m_request->abort();
    }
    m_form = sent;
    m_rawReply.clear();
    m_rawReplySeen = false;
    PossibleIdUtil::setPossibleId(sent.account);
    m_request = requestLogin(sent.account, sent.password);
    ActionLog::instance()->NormalInfo(
        QStringLiteral("user_login"), QStringLiteral("{username:%1}").arg(sent.account));
    if (!m_request) {
        qCritical("login request could not be made");
        fail(BaseEntity(kUnreadableReply, QString()));
        return QString();
    }
    // The holder reports its start after these connections (on the next pass of the event loop).
    connect(
        m_request, &EntityNetworkReplyHolder::signal_onStart, this, &LoginController::slot_onWebLoginStart);
    connect(
        m_request, &EntityNetworkReplyHolder::signal_onFinish, this, &LoginController::slot_onWebLoginFinish);
    connect(m_request, &EntityNetworkReplyHolder::signal_onRawSuccess, this,
        &LoginController::slot_onWebLoginRawReply);
    connect(m_request, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &LoginController::slot_onWebLoginSuccess);
    connect(m_request, &EntityNetworkReplyHolder::signal_onFailure, this,
        &LoginController::slot_onWebLoginFailure);
    connect(
        m_request, &EntityNetworkReplyHolder::signal_onAbort, this, &LoginController::slot_onWebLoginAbort);
    return QString();
}

void LoginController::cancel()
{
    ActionLog::instance()->ClickInfo(
        QStringLiteral("login_cancel"), QStringLiteral("{on_btnCancelLogin_clicked}"));
    qInfo("on_btnCancelLogin_clicked");
    ActionLog::instance()->ErrorInfo(QStringLiteral("user_login_failure"),
        QStringLiteral("type:1, code:%1, errMsg:%2")
            .arg(kUserCancel)
            .arg(QStringLiteral("user cancel login.")));
    if (m_request)
        m_request->abort();
}

void LoginController::slot_onWebLoginStart()
{
    ActionLog::instance()->NormalInfo(
        QStringLiteral("login_start"), QStringLiteral("{slot_onWebLoginStart}"));
    m_waiting = true;
    emit signal_loginStarted();
}

void LoginController::slot_onWebLoginFinish()
{
    qInfo("slot_onWebLoginFinish");
}

void LoginController::slot_onWebLoginRawReply(QString response)
{
    m_rawReply = response;
    m_rawReplySeen = true;
}

void LoginController::slot_onWebLoginSuccess(QString response)
{
    if (!onWebLoginSuccess(response)) {
        qCritical("onWebLoginSuccess failed");
        fail(BaseEntity(kUnreadableReply, QString()));
        return;
    }
    const QString userId = Singleton<GlobalCurrentUser>::instance()->getUserId();
    ActionLog::instance()->NormalInfo(
        QStringLiteral("user_login_ok"), QStringLiteral("{userid:%1}").arg(userId));
    MqttImSdk* mqtt = Singleton<MqttImSdk>::instance();
    mqtt->destory();
    mqtt->init(userId);
    onLoginFinished();
    writeLoginInfo();
    Singleton<SignalQueueMgr>::instance()->signalOnLoginOk();
    emit signal_loginSucceeded();
}

void LoginController::slot_onWebLoginFailure(BaseEntity baseEntity)
{
    BaseEntity result = baseEntity;
    if (m_rawReplySeen && !QJsonDocument::fromJson(m_rawReply.toUtf8()).isObject()) {
        // The server answered with something that is not a reply of its API.
        result = BaseEntity(kUnreadableReply, QString());
    }
    fail(result);
}

void LoginController::slot_onWebLoginAbort()
{
    qInfo("slot_onWebLoginAbort");
    onLoginFinished();
}

void LoginController::fail(const BaseEntity& result)
{
    qDebug("slot_onWebLoginFailure, error:%s", qUtf8Printable(result.toString()));
    const QString text = loginErrorText(result);
    emit signal_loginFailed(text);
    ActionLog::instance()->ErrorInfo(QStringLiteral("user_login_failure"),
        QStringLiteral("type:2, code:%1, errMsg:%2").arg(result.errorCode).arg(text));
    onLoginFinished();
}

void LoginController::onLoginFinished()
{
    qInfo("onLoginFinished");
    m_waiting = false;
    emit signal_loginFinished();
}

bool LoginController::onWebLoginSuccessBase(const QString& response, const QString& userId)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(response.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        // The reply itself stays out of the log: it carries the live-service signature.
        qCritical("login reply is not JSON, parse error:%d", int(error.error));
        return false;
    }
    TencentInfo info;
    info.readJson(document.object()
                      .value(QLatin1String("data"))
                      .toObject()
                      .value(QLatin1String("tencentinfo"))
                      .toObject());
    Singleton<TeacherCurrentUser>::instance()->setTencentInfo(info);
    Singleton<StudentCurrentUser>::instance()->setTencentInfo(info);
    startLiveEngine(userId, info);
    loadDevices();
    return true;
}

void LoginController::startLiveEngine(const QString& userId, const TencentInfo& info)
{
    ZoLiveInitParams params;
    params.appId = ImServerConfig::appId();
    params.userId = userId;
    params.appid_at_3rd = info.appid_at_3rd;
    params.identifier = info.identifier;
    params.tx_sig = info.tx_sig;
    // A failed start is raised as the live event "ZOLIVE_ENGIN_INIT_FAIL", which the lobby handles.
    ZoStrovaMgr::instance()->init(params);
}

void LoginController::loadDevices()
{
    ZoDeviceMgr::instance()->initDevices();
}

void LoginController::writeLoginInfo() const
{
    qInfo("writeLoginInfo");
    LoginInfo info;
    info.username = m_form.account;
    info.password = m_form.rememberPassword ? m_form.password : QString();
    info.shouldRememberPassword = m_form.rememberPassword ? 1 : 0;
    info.shouldAutoLogin = m_form.autoLogin ? 1 : 0;
    info.avatarUrl = avatarUrl();
    LoginInfoStore::write(info);
}
