/*
 * Runs the login form: it gathers the input, hands it to the controller and turns the controller's
 * signals into what is on show. A click, the Return key and an automatic login all meet in
 * on_btnLogin_clicked(). From there login() returns an error text at once, while the controller's
 * signals switch the pages, show a failure or close the window. init() has to run before
 * readLoginInfo(), because it makes the connection that enables the button when the saved account
 * is filled in.
 */
#include "widget/login/baseloginwidget.h"

#include "mgr/apprestart.h"
#include "mgr/singleton.h"
#include "session/login/logincontroller.h"
#include "ui_baseloginwidget.h"
#include "utility/download/downloadutil.h"
#include "utility/widget/stylesheetutil.h"
#include "utility/widget/windowplacement.h"
#include "widget/login/logininfo.h"
#include "widget/netlinksetting.h"

#include <QTimer>
#include <QtDebug>

namespace {
const int kLoadingTickMs = 800;
const int kMaxDots = 3;
const char* const kDefaultAvatar = ":/image/login/default_avatar.png";

// The edits' style sheets give their text colour to the placeholder as well; the placeholder stays
// a light grey (set again after every change of the style sheet).
void setPlaceholderColour(QLineEdit* edit)
{
    // Polishing applies the style sheet to the palette, so it is forced before the palette is
    // read; done later, it could replace the colour set below.
    edit->ensurePolished(); // the style sheet's palette first
    QPalette palette = edit->palette();
    palette.setColor(QPalette::PlaceholderText, QColor(0xb0, 0xb8, 0xc4));
    edit->setPalette(palette);
}
} // namespace

baseloginwidget::baseloginwidget(LoginController* controller, QWidget* parent)
    : BaseMainWidget(parent)
    , ui(new Ui::baseloginwidget)
    , m_controller(controller)
{
    // setupUi() also connects the slots named on_object_signal by their names, so renaming a
    // control or such a slot breaks its link without a compile error.
    ui->setupUi(this);
    // The controller is made before this window exists, so it gets its parent here and is deleted
    // with the window.
    m_controller->setParent(this);
    connect(m_controller, &LoginController::signal_loginStarted, this, &baseloginwidget::slot_loginStarted);
    connect(m_controller, &LoginController::signal_loginFinished, this, &baseloginwidget::slot_loginFinished);
    connect(m_controller, &LoginController::signal_loginFailed, this, &baseloginwidget::slot_loginFailed);
    connect(
        m_controller, &LoginController::signal_loginSucceeded, this, &baseloginwidget::slot_loginSucceeded);
}

baseloginwidget::~baseloginwidget()
{
    delete ui;
}

void baseloginwidget::init()
{
    ui->labelErrorMsg->hide();
    ui->widgetLoading->hide();
    m_loadingTimer = new QTimer(this);
    connect(m_loadingTimer, &QTimer::timeout, this, &baseloginwidget::onLoadingTimerTimeout);
    connect(ui->editMobile, &QLineEdit::returnPressed, this, &baseloginwidget::slot_edit_returnPressed);
    connect(ui->editPassword, &QLineEdit::returnPressed, this, &baseloginwidget::slot_edit_returnPressed);
    connect(ui->editMobile, &QLineEdit::textChanged, this, &baseloginwidget::slot_textChanged_editMobile);
    connect(ui->editPassword, &QLineEdit::textChanged, this, &baseloginwidget::slot_textChanged_editPassword);
    setPlaceholderColour(ui->editMobile);
    setPlaceholderColour(ui->editPassword);
    // textChanged does not fire for a field that starts empty, so the button's first state is set
    // by hand.
    updateLoginButton();
    // Typing as the window opens goes into the phone field; the title bar's buttons come after the
    // form in the tab order.
    ui->editMobile->setFocus();
    WindowPlacement::centreOnScreen(this, nullptr);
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
    // Filling in the account fires textChanged, which enables the login button; the automatic
    // login below depends on that. A saved account of blanks leaves the button disabled, and
    // on_btnLogin_clicked() returns early.
    ui->editMobile->setText(info.username);
    // Remember first: checking "Auto login" also checks it.
    ui->chkRememberPassword->setChecked(info.shouldRememberPassword == 1);
    ui->chkAutoLogin->setChecked(info.shouldAutoLogin == 1);
    if (info.shouldRememberPassword == 1)
        ui->editPassword->setText(info.password);
    if (!info.avatarUrl.isEmpty()) {
        const QString fallback = QLatin1String(kDefaultAvatar);
        DownloadUtil::downloadImage(this, info.avatarUrl, ui->labelAvatar,
            QStringLiteral("QLabel#labelAvatar"), false, fallback, fallback);
        DownloadUtil::downloadImage(this, info.avatarUrl, ui->labelAvatarLoading, QStringLiteral("QLabel"),
            false, fallback, fallback);
    }

    // The permission is read at this point, so setShouldAutoLogin() must be called before
    // readLoginInfo(). Chosen and Restart differ just in the logged reason.
    switch (LoginController::autoLoginFor(m_shouldAutoLogin, info, isRestartedProcess())) {
    case LoginController::AutoLogin::Chosen:
        qInfo("autologin:reason:really autologin");
        on_btnLogin_clicked();
        break;
    case LoginController::AutoLogin::Restart:
        qInfo("autologin:reason:restarted process");
        on_btnLogin_clicked();
        break;
    case LoginController::AutoLogin::None:
        break;
    }
}

QString baseloginwidget::account() const
{
    return ui->editMobile->text().trimmed();
}

QString baseloginwidget::errorText() const
{
    // isHidden() tells whether the label itself was hidden; isVisible() would also be false while
    // the window is not yet shown.
    return ui->labelErrorMsg->isHidden() ? QString() : ui->labelErrorMsg->text();
}

bool baseloginwidget::isWaitingPageShown() const
{
    return !ui->widgetLoading->isHidden();
}

void baseloginwidget::showLoginError(const QString& text)
{
    ui->labelErrorMsg->setText(text);
    ui->labelErrorMsg->setVisible(!text.isEmpty());
}

void baseloginwidget::on_btnLogin_clicked()
{
    // The Return key and the automatic login come here without a click, so a disabled button has
    // to stop them too.
    if (!ui->btnLogin->isEnabled()) {
        qInfo("btnLogin is disabled");
        return;
    }
    LoginController::Form form;
    form.account = ui->editMobile->text();
    form.password = ui->editPassword->text();
    form.rememberPassword = ui->chkRememberPassword->isChecked();
    form.autoLogin = ui->chkAutoLogin->isChecked();
    const QString error = m_controller->login(form);
    // A login on its way clears the last error; a refused input shows why.
    showLoginError(error);
}

void baseloginwidget::slot_edit_returnPressed()
{
    qInfo("autologin:reason：slot_edit_returnPressed");
    on_btnLogin_clicked();
}

void baseloginwidget::slot_textChanged_editMobile(const QString& text)
{
    StyleSheetUtil().changeStyle(ui->editMobile, QStringLiteral("QLineEdit#editMobile"),
        text.isEmpty() ? QStringLiteral("color:#000000;") : QStringLiteral("color:#2f3244;"));
    setPlaceholderColour(ui->editMobile);
    updateLoginButton();
}

void baseloginwidget::slot_textChanged_editPassword(const QString& text)
{
    StyleSheetUtil().changeStyle(ui->editPassword, QStringLiteral("QLineEdit#editPassword"),
        text.isEmpty() ? QStringLiteral("color:#000000;") : QStringLiteral("color:#2f3244;"));
    // The button is left alone, since the account alone decides it: an empty password still
    // reaches login().
    setPlaceholderColour(ui->editPassword);
}

void baseloginwidget::updateLoginButton()
{
    // account() is trimmed, so a field with only spaces counts as empty and gives a grey, disabled
    // button.
    const bool hasAccount = !account().isEmpty();
    StyleSheetUtil().changeStyle(ui->btnLogin, QStringLiteral("QPushButton"),
        hasAccount ? QStringLiteral("background-color:#EB71A4;")
                   : QStringLiteral("background-color:#C6C6C6;"));
    ui->btnLogin->setEnabled(hasAccount);
}

// Together with on_chkRememberPassword_stateChanged() this keeps the rule that automatic login
// implies a remembered password. Each slot ignores the state the other one sets, so the two cannot
// call each other in a loop.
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

void baseloginwidget::on_closePushButton_clicked()
{
    qInfo("login window close btn clicked");
    close();
}

void baseloginwidget::on_closePushButtonLoading_clicked()
{
    qInfo("login window close btn clicked");
    close();
}

void baseloginwidget::on_btnCancelLogin_clicked()
{
    // Only the controller is told; the form comes back when it emits signal_loginFinished.
    m_controller->cancel();
}

void baseloginwidget::on_btnForgot_clicked()
{
    forgotPassword();
}

void baseloginwidget::on_pushButtonHelp_clicked()
{
    goToHelpCenter();
}

void baseloginwidget::on_settingNetLink_clicked()
{
    qInfo("on_settingNetLink_clicked");
    NetLinkSetting::runModal(this);
}

void baseloginwidget::onLoadingTimerTimeout()
{
    ++m_dotCount;
    // The count goes up before the text is built and returns to 0 after kMaxDots: starting from 0,
    // the ticks at 800, 1600 and 2400 ms show one, two and three dots, and the next shows one
    // again.
    ui->labelLoading->setText(m_loadingText + QString(m_dotCount, QLatin1Char('.')));
    if (m_dotCount >= kMaxDots)
        m_dotCount = 0;
}

void baseloginwidget::showWaitingPage(bool waiting)
{
    ui->widget->setVisible(!waiting);
    ui->widgetLoading->setVisible(waiting);
}

void baseloginwidget::slot_loginStarted()
{
    showWaitingPage(true);
    // The timer exists only after init(), hence the check. The label keeps its present text until
    // the first tick, 800 ms later.
    if (m_loadingTimer)
        m_loadingTimer->start(kLoadingTickMs);
}

void baseloginwidget::slot_loginFinished()
{
    showWaitingPage(false);
    if (m_loadingTimer)
        m_loadingTimer->stop();
}

void baseloginwidget::slot_loginFailed(const QString& text)
{
    showLoginError(text);
}

void baseloginwidget::jumpToMainWidget()
{
    qInfo("jumpToMainWidget");
    emit signal_jumpToMainWidget();
}

void baseloginwidget::slot_loginSucceeded()
{
    // The signal is emitted after close() on the same object, so the deletion must be deferred, as
    // Qt's delete-on-close does; an immediate one would leave the next call on a dead window.
    close(); // the window deletes itself
    jumpToMainWidget();
}
