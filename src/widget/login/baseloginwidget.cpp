#include "widget/login/baseloginwidget.h"

#include "mgr/actionlog.h"
#include "mgr/apprestart.h"
#include "mgr/singleton.h"
#include "ui_baseloginwidget.h"
#include "utility/possibleidutil.h"
#include "widget/login/logininfo.h"

#include <QtDebug>

baseloginwidget::baseloginwidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::baseloginwidget)
{
    ui->setupUi(this);
}

baseloginwidget::~baseloginwidget()
{
    delete ui;
}

void baseloginwidget::init()
{
    ui->labelErrorMsg->hide();
    connect(ui->editMobile, &QLineEdit::returnPressed, this, &baseloginwidget::slot_edit_returnPressed);
    connect(ui->editPassword, &QLineEdit::returnPressed, this, &baseloginwidget::slot_edit_returnPressed);
    connect(ui->editMobile, &QLineEdit::textChanged, this, &baseloginwidget::slot_textChanged_editMobile);
    updateLoginButton();
}

void baseloginwidget::setShouldAutoLogin(bool shouldAutoLogin)
{
    qInfo("autologin：setShouldAutoLogin value:%d", shouldAutoLogin ? 1 : 0);
    m_shouldAutoLogin = shouldAutoLogin;
}

bool baseloginwidget::isRestartedProcess() const
{
    return Singleton<AppRestart>::instance()->isAppRestart();
}

void baseloginwidget::readLoginInfo()
{
    qInfo("readLoginInfo");
    LoginInfo info;
    if (!LoginInfoStore::read(info)) {
        qWarning("no jsonLoginInfo");
        return;
    }
    ui->editMobile->setText(info.username);
    // Remember first: checking "Auto login" also checks it.
    ui->chkRememberPassword->setChecked(info.shouldRememberPassword == 1);
    ui->chkAutoLogin->setChecked(info.shouldAutoLogin == 1);
    if (info.shouldRememberPassword == 1)
        ui->editPassword->setText(info.password);

    if (m_shouldAutoLogin && info.shouldAutoLogin != 0) {
        qInfo("autologin:reason:really autologin");
        on_btnLogin_clicked();
    } else if (isRestartedProcess()) {
        qInfo("autologin:reason:restarted process");
        on_btnLogin_clicked();
    }
}

QString baseloginwidget::account() const
{
    return ui->editMobile->text().trimmed();
}

QString baseloginwidget::errorText() const
{
    return ui->labelErrorMsg->isHidden() ? QString() : ui->labelErrorMsg->text();
}

QString baseloginwidget::checkInput(const QString& account, const QString& password) const
{
    if (account.isEmpty())
        return QStringLiteral("手机号码为空");
    if (password.isEmpty())
        return QStringLiteral("密码为空");
    return QString();
}

void baseloginwidget::on_btnLogin_clicked()
{
    if (!ui->btnLogin->isEnabled()) {
        qInfo("btnLogin is disabled");
        return;
    }
    const QString accountText = account();
    const QString password = ui->editPassword->text().trimmed();
    const QString error = checkInput(accountText, password);
    if (!error.isEmpty()) {
        qCritical("checkInput failed.errorMsg:%s", qUtf8Printable(error));
        ui->labelErrorMsg->setText(error);
        ui->labelErrorMsg->show();
        return;
    }
    ui->labelErrorMsg->hide();
    PossibleIdUtil::setPossibleId(accountText);
    ActionLog::instance()->NormalInfo(
        QStringLiteral("user_login"), QStringLiteral("{username:%1}").arg(accountText));
    emit signal_loginRequested(accountText, password);
}

void baseloginwidget::on_chkAutoLogin_stateChanged(int state)
{
    if (state == Qt::Checked)
        ui->chkRememberPassword->setChecked(true);
}

void baseloginwidget::on_chkRememberPassword_stateChanged(int state)
{
    if (state == Qt::Unchecked)
        ui->chkAutoLogin->setChecked(false);
}

void baseloginwidget::slot_edit_returnPressed()
{
    qInfo("autologin:reason：slot_edit_returnPressed");
    on_btnLogin_clicked();
}

void baseloginwidget::slot_textChanged_editMobile(const QString& text)
{
    ui->editMobile->setStyleSheet(
        QStringLiteral("font-size: 16px; color:%1;")
            .arg(text.isEmpty() ? QStringLiteral("#000000") : QStringLiteral("#2f3244")));
    updateLoginButton();
}

void baseloginwidget::updateLoginButton()
{
    const bool hasAccount = !account().isEmpty();
    ui->btnLogin->setEnabled(hasAccount);
    ui->btnLogin->setStyleSheet(hasAccount
            ? QStringLiteral("QPushButton{background-color:#EB71A4; color:white;}")
            : QStringLiteral("QPushButton{background-color:#C6C6C6; color:white;}"));
}
