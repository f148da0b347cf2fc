/*
 * Fits the shared login form to the teacher by replacing its texts with English ones and hiding
 * the help button. The sign-in flow stays in the base class, which takes over the controller made
 * here.
 */
#include "widget/login/teacherloginwidget.h"

#include "mgr/actionlog.h"
#include "session/login/teacherlogincontroller.h"
#include "ui_baseloginwidget.h"
#include "utility/translatelanguage.h"
#include "utility/widget/messagebox.h"
#include "utility/widget/widgettitlebar.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>
#include <QtDebug>

teacherloginwidget::teacherloginwidget(QWidget* parent)
    : baseloginwidget(new TeacherLoginController(nullptr), parent)
{
}

void teacherloginwidget::init()
{
    baseloginwidget::init();
    // The rounded corners of the form show the desktop.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    ui->pushButtonHelp->hide();
    ui->editMobile->setPlaceholderText(QStringLiteral("Email"));
    ui->editPassword->setPlaceholderText(QStringLiteral("Password"));
    ui->chkRememberPassword->setText(QStringLiteral("Remember me"));
    ui->chkAutoLogin->setText(QStringLiteral("Auto login"));
    ui->btnLogin->setText(QStringLiteral("Login"));
    ui->btnCancelLogin->setText(QStringLiteral("Cancel"));
    ui->btnForgot->setText(QStringLiteral("Forgot?"));
    m_loadingText = QStringLiteral("loading");
    // The first tick comes 800 ms after the waiting page opens, so the label needs its English
    // text beforehand; the ticks then go on with "loading.", "loading.." and "loading...".
    ui->labelLoading->setText(m_loadingText + QStringLiteral("..."));
}

void teacherloginwidget::forgotPassword()
{
    Translatelanguage* texts = Translatelanguage::instance();
    MessageBox::ask(this, QMessageBox::Information, texts->getText(QStringLiteral("mirelo")),
        texts->getText(QStringLiteral("forgotpasswordteacher")), QMessageBox::Ok);
}

// The base class declares this as pure virtual, so the class needs it even though init() hides the
// help button.
void teacherloginwidget::goToHelpCenter()
{
    const QString url = WidgetTitleBar::helpUrl();
    const bool opened = QDesktopServices::openUrl(QUrl(url));
    qInfo() << "open help button is code:" << opened << "url:" << url;
    // The click is logged even when the page could not be opened, then with code 0.
    ActionLog::instance()->ClickInfo(
        QStringLiteral("click_help"), QStringLiteral("{code:%1,url:%2}").arg(opened ? 1 : 0).arg(url));
}
