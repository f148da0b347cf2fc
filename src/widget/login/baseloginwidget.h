#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class baseloginwidget;
}

// The login window of both roles: phone number (or e-mail) and password, "Remember me" and "Auto
// login". It fills itself from the saved form and, when allowed, logs in at once. A login attempt
// is checked here and then handed on as signal_loginRequested; sending the request is not this
// window's job.
class baseloginwidget : public QWidget
{
    Q_OBJECT
public:
    explicit baseloginwidget(QWidget* parent = nullptr);
    ~baseloginwidget() override;

    // Prepares the controls; called once, right after construction.
    virtual void init();
    // Whether automatic login is allowed (true by default).
    void setShouldAutoLogin(bool shouldAutoLogin);
    bool shouldAutoLogin() const { return m_shouldAutoLogin; }
    // Whether the process was started again to re-enter a lesson; such a start logs in with the
    // saved form even when "Auto login" was not chosen.
    // True when the process was started to re-enter a lesson (kept by AppRestart).
    bool isRestartedProcess() const;
    // Fills the form from the saved login form and logs in at once when automatic login is allowed
    // and was chosen, or when the process was restarted. Without a saved form it only warns.
    void readLoginInfo();

    QString account() const;
    QString errorText() const;

signals:
    // A checked login attempt: account and password with surrounding blanks removed.
    void signal_loginRequested(const QString& account, const QString& password);

protected:
    // The text to show when the input cannot be sent, else an empty text.
    virtual QString checkInput(const QString& account, const QString& password) const;

    Ui::baseloginwidget* ui;

private slots:
    void on_btnLogin_clicked();
    void on_chkAutoLogin_stateChanged(int state);
    void on_chkRememberPassword_stateChanged(int state);
    void slot_edit_returnPressed();
    void slot_textChanged_editMobile(const QString& text);

private:
    void updateLoginButton();

    bool m_shouldAutoLogin = true;
};
