#pragma once

#include "utility/widget/basemainwidget.h"

#include <QString>

class LoginController;
class QTimer;

namespace Ui {
class baseloginwidget;
}

// The login window of both roles: account (phone number or e-mail) and password, "Remember me" and
// "Auto login", a waiting page while the request runs. It fills itself from the saved form and,
// when allowed, logs in at once. The sign-in itself is its LoginController's; the window shows the
// pages and texts the controller reports, and after a login it closes and asks for the role's lobby
// (signal_jumpToMainWidget; the program's WindowNavigator opens it).
class baseloginwidget : public BaseMainWidget
{
    Q_OBJECT
public:
    ~baseloginwidget() override;

    // Prepares the controls; called once, right after construction.
    virtual void init();
    // Whether automatic login is allowed (true unless a log-out or a supervision launch made it).
    void setShouldAutoLogin(bool shouldAutoLogin);
    bool shouldAutoLogin() const { return m_shouldAutoLogin; }
    // True when the process was started to re-enter a lesson (kept by AppRestart).
    bool isRestartedProcess() const;
    // Fills the form from the saved login form and logs in at once when automatic login is allowed
    // and was chosen, or when the process was restarted. Without a saved form it only warns.
    void readLoginInfo();

    LoginController* controller() const { return m_controller; }
    QString account() const;
    // The error text on show, empty when none is shown.
    QString errorText() const;
    bool isWaitingPageShown() const;

signals:
    // A login succeeded and the window has closed: the lobby comes next.
    void signal_jumpToMainWidget();

protected:
    // controller: the role's sign-in; the window takes it over.
    baseloginwidget(LoginController* controller, QWidget* parent);

    // Logs "jumpToMainWidget" and asks for the role's lobby window.
    virtual void jumpToMainWidget();
    virtual void forgotPassword() = 0;
    // The role's help page in the browser.
    virtual void goToHelpCenter() = 0;
    // Shows the text of a failed login (hidden when empty).
    void showLoginError(const QString& text);

    Ui::baseloginwidget* ui;
    QString m_loadingText;

private slots:
    void on_btnLogin_clicked();
    void slot_edit_returnPressed();
    void slot_textChanged_editMobile(const QString& text);
    void slot_textChanged_editPassword(const QString& text);
    void on_closePushButton_clicked();
    void on_chkAutoLogin_stateChanged(int state);
    void onLoadingTimerTimeout();
    void on_closePushButtonLoading_clicked();
    void on_btnCancelLogin_clicked();
    void on_btnForgot_clicked();
    void on_chkRememberPassword_stateChanged(int state);
    void on_pushButtonHelp_clicked();
    void on_settingNetLink_clicked();

    void slot_loginStarted();
    void slot_loginFinished();
    void slot_loginFailed(const QString& text);
    void slot_loginSucceeded();

private:
    void updateLoginButton();
    void showWaitingPage(bool waiting);

    LoginController* m_controller;
    QTimer* m_loadingTimer = nullptr;
    int m_dotCount = 0; // dots on the waiting page; never reset between attempts
    bool m_shouldAutoLogin = true;
};
