/*
 * Turns clicks on the title bar into actions on the parent window and then reports them by signal.
 * The signals are emitted with or without a parent, so an owner can rely on them alone. A double
 * click on the strip goes through an event filter into the same method as the maximise button, so
 * both have the same effects. Button pictures are changed through StyleSheetUtil, which sets one
 * property and keeps the rest of the sheet.
 */
#include "utility/widget/widgettitlebar.h"

#include "biz/httpapi/baseapis.h"
#include "mgr/actionlog.h"
#include "role/buildrole.h"
#include "ui_widgettitlebar.h"
#include "utility/widget/stylesheetutil.h"

#include <QDesktopServices>
#include <QEvent>
#include <QUrl>
#include <QtDebug>

namespace {
const QString kImageFolder = QStringLiteral(":/image/class/");
const QString kMaximizeImage = QStringLiteral("window_maximize.png");
} // namespace

WidgetTitleBar::WidgetTitleBar(QWidget* parent, bool closeParent)
    : QWidget(parent)
    , ui(new Ui::WidgetTitleBar)
    , m_parentWindow(parent)
    , m_closeParent(closeParent)
{
    ui->setupUi(this);
    ui->pushButtonHelp->hide();
    // The strip is a child widget and receives the double clicks itself; the filter lets this
    // class see them first.
    ui->widgetTitleBar->installEventFilter(this);
    setWindowFlags(Qt::FramelessWindowHint);

    const QString helpImage
        = kImageFolder + (isStudentApp() ? QStringLiteral("icon_help.png") : QStringLiteral("helpImgEn.png"));
    StyleSheetUtil util;
    util.changeStyle(ui->pushButtonHelp, QStringLiteral("QPushButton"), QStringLiteral("border-image"),
        QStringLiteral("url(%1) 0 0 0 0 repeat").arg(helpImage));
    util.changeStyle(ui->pushButtonHelp, QStringLiteral("QPushButton:hover"), QStringLiteral("border-image"),
        QStringLiteral("url(%1) 0 0 0 80 repeat").arg(helpImage));
}

WidgetTitleBar::~WidgetTitleBar()
{
    delete ui;
}

QString WidgetTitleBar::helpUrl()
{
    const ServerOrigins origins = BaseApis::origins();
    if (isStudentApp())
        return origins.lanTest + QStringLiteral("/hook/Web/PlatformInfo/index");
    return origins.mainWeb + QStringLiteral("/Web/Index/faq");
}

void WidgetTitleBar::on_pushButtonHelp_clicked()
{
    const QString url = helpUrl();
    // False when the desktop could not open the address; the result is only logged, as code 1 or
    // 0.
    const bool opened = QDesktopServices::openUrl(QUrl(url));
    qInfo() << "open help button is code:" << opened << "url:" << url;
    ActionLog::instance()->ClickInfo(
        QStringLiteral("click_help"), QStringLiteral("{code:%1,url:%2}").arg(opened ? 1 : 0).arg(url));
}

void WidgetTitleBar::on_pushButtonMin_clicked()
{
    if (m_parentWindow)
        m_parentWindow->showMinimized();
    emit signal_btnMin();
}

void WidgetTitleBar::on_pushButtonMax_clicked()
{
    if (m_parentWindow) {
        // The window is asked for its state at each click instead of a flag being kept here, so a
        // change made by other means is followed too.
        if (m_parentWindow->isMaximized())
            m_parentWindow->showNormal();
        else
            m_parentWindow->showMaximized();
    }
    // One picture for both states: there is no separate restore picture.
    const QString image = QStringLiteral("url(%1)").arg(kImageFolder + kMaximizeImage);
    StyleSheetUtil util;
    // Each state has its own rule; setting only the first would let a hover or pressed rule show
    // another picture.
    for (const char* selector : {"QPushButton", "QPushButton:hover", "QPushButton:pressed"})
        util.changeStyle(ui->pushButtonMax, QLatin1String(selector), QStringLiteral("border-image"), image);
    emit signal_btnMax();
}

void WidgetTitleBar::on_closePushButton_clicked()
{
    // The result of close() is not looked at: the signal below follows even if the parent refuses
    // to close.
    if (m_parentWindow && m_closeParent)
        m_parentWindow->close();
    emit signal_btnClose();
}

bool WidgetTitleBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->widgetTitleBar && event->type() == QEvent::MouseButtonDblClick) {
        qInfo("event->type() == QEvent::MouseButtonDblClick");
        on_pushButtonMax_clicked();
        // True ends the handling here, so the strip itself never gets the double click.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
