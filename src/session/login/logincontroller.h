#pragma once

#include "mgr/http/baseentity.h"

#include <QObject>
#include <QPointer>
#include <QString>

class EntityNetworkReplyHolder;
struct LoginInfo;
struct TencentInfo;

// The sign-in of one login window, without the window: it checks the input, sends the login request
// of the role and, when the server accepts it, prepares the process for lessons in this order: the
// user record is stored, the live engine started with the user's live-service record, the device
// lists loaded, the MQTT client made again for the user, the form saved under "login/info" (the
// password only protected and only while "Remember me" is checked), and the hub told that the login
// is done. The window shows what it reports: the waiting page, an error text, the form again, or the
// end of the login (the window then closes and opens the lobby).
//
// The login reply carries the live-service signature: it never reaches a log.
class LoginController : public QObject
{
    Q_OBJECT
public:
    // The form as the user sends it.
    struct Form
    {
        QString account;
        QString password;
        bool rememberPassword = false;
        bool autoLogin = false;
    };

    // Why a window logs in by itself right after reading the saved form.
    enum class AutoLogin
    {
        None,
        Chosen, // "Auto login" was saved and this window may log in automatically
        Restart, // the process was started again to re-enter a lesson
    };
    // allowed: the window's permission (false after a log-out and for a supervision launch).
    static AutoLogin autoLoginFor(bool allowed, const LoginInfo& saved, bool restarted);

    explicit LoginController(QObject* parent = nullptr);
    ~LoginController() override;

    // Checks the form (account and password with surrounding blanks removed) and sends the request;
    // a running request is aborted first. Returns the text that stops the login (nothing is sent),
    // or an empty text when the request went out.
    QString login(const Form& form);
    // The user gave up waiting: noted in the action log and the request aborted; the form comes
    // back through signal_loginFinished, without an error text.
    void cancel();
    bool isWaiting() const { return m_waiting; }

    // The text that stops a login before it is sent, else an empty text.
    virtual QString checkInput(const QString& account, const QString& password) const;
    // The text shown for a failed login, by the result's errorCode.
    virtual QString loginErrorText(const BaseEntity& result) const;

    // The code a login reply that cannot be read is reported with.
    static constexpr int kUnreadableReply = -333;
    // The code of a login the user cancelled (action log only).
    static constexpr int kUserCancel = -999;

signals:
    // The request went out: the window shows its waiting page.
    void signal_loginStarted();
    // The request ended (success, failure, abort): the window shows its form again.
    void signal_loginFinished();
    // The login failed with this text.
    void signal_loginFailed(QString text);
    // The process is ready for lessons: the window closes and opens the lobby.
    void signal_loginSucceeded();

public slots:
    void slot_onWebLoginStart();
    void slot_onWebLoginFinish();
    void slot_onWebLoginRawReply(QString response);
    void slot_onWebLoginSuccess(QString response);
    void slot_onWebLoginFailure(BaseEntity baseEntity);
    void slot_onWebLoginAbort();

protected:
    // Sends the role's login request with this object as receiver.
    virtual EntityNetworkReplyHolder* requestLogin(const QString& account, const QString& password) = 0;
    // Reads the role's login record from the reply and stores it; then the part shared by the roles
    // (onWebLoginSuccessBase). False when the reply cannot be read as the role's login record.
    virtual bool onWebLoginSuccess(const QString& response) = 0;
    // The avatar address kept in "login/info" (the student's; none for the teacher).
    virtual QString avatarUrl() const = 0;

    // Reads the live-service record of the reply, stores it for both roles and starts the live engine
    // for userId with it, then loads the device lists. False when the reply is not JSON.
    bool onWebLoginSuccessBase(const QString& response, const QString& userId);
    // The live engine's start and the device lists; tests replace them to watch the order.
    virtual void startLiveEngine(const QString& userId, const TencentInfo& info);
    virtual void loadDevices();

private:
    void writeLoginInfo() const;
    void onLoginFinished();
    void fail(const BaseEntity& result);

    QPointer<EntityNetworkReplyHolder> m_request;
    Form m_form;
    QString m_rawReply; // the last reply text of the running request, never logged
    bool m_rawReplySeen = false;
    bool m_waiting = false;
};
