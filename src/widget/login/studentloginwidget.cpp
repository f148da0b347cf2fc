/*
 * Fits the shared login form to the student: two buttons are hidden, the loading text is Chinese,
 * and the forgot-password and help actions open a page in the browser. The sign-in flow stays in
 * the base class, which takes over the controller made here.
 */
#include "widget/login/studentloginwidget.h"

#include "biz/httpapi/baseapis.h"
#include "mgr/actionlog.h"
#include "session/login/studentlogincontroller.h"
#include "ui_baseloginwidget.h"
#include "utility/translatelanguage.h"
#include "utility/widget/messagebox.h"
#include "utility/widget/widgettitlebar.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>
#include <QtDebug>

studentloginwidget::studentloginwidget(QWidget* parent)
    : baseloginwidget(new StudentLoginController(nullptr), parent)
{
    ui->btnForgot->hide();
    ui->pushButtonHelp->hide();
}

void studentloginwidget::init()
{
    baseloginwidget::init();
    // The rounded corners of the form show the desktop.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    // The base class adds the dots on each tick, so the text is set without them.
    m_loadingText = QStringLiteral("拼命加载中");
}

void studentloginwidget::forgotPassword()
{
    Translatelanguage* texts = Translatelanguage::instance();
    MessageBox::ask(this, QMessageBox::Information, texts->getText(QStringLiteral("mirelo")),
        texts->getText(QStringLiteral("forgotpasswordstudent")), QMessageBox::Ok);
    QDesktopServices::openUrl(QUrl(BaseApis::origins().mainWeb));
}

void studentloginwidget::goToHelpCenter()
{
    const QString url = WidgetTitleBar::helpUrl();
    const bool opened = QDesktopServices::openUrl(QUrl(url));
    qInfo() << "open help button is code:" << opened << "url:" << url;
    // The address is inserted last, so a percent sequence in it, such as %20, is not taken for a
    // place marker by a later arg().
    ActionLog::instance()->ClickInfo(
        QStringLiteral("click_help"), QStringLiteral("{code:%1,url:%2}").arg(opened ? 1 : 0).arg(url));
}
