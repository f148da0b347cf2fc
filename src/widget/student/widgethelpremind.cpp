/*
 * Shows advice as HTML below a fixed header paragraph, and both of its buttons simply close the
 * window.
 */
#include "widget/student/widgethelpremind.h"

#include "ui_widgethelpremind.h"

namespace {
const QString kHeader = QStringLiteral(
    "<p style='line-height:150%'>已收到您的反馈，我们将及时为您解决！您可以尝试以下方案解决此类问题：</p>");
} // namespace

WidgetHelpRemind::WidgetHelpRemind(QWidget* parent)
    : BaseMainWidget(parent)
    , ui(new Ui::WidgetHelpRemind)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
}

WidgetHelpRemind::~WidgetHelpRemind()
{
    delete ui;
}

// Replaces the whole content, so a reused window shows no advice from an earlier call; with an
// empty html just the header paragraph remains.
void WidgetHelpRemind::setText(const QString& html)
{
    ui->textBrowser->setHtml(kHeader + html);
}

QString WidgetHelpRemind::html() const
{
    return ui->textBrowser->toHtml();
}

void WidgetHelpRemind::on_btnClose_clicked()
{
    close();
}

void WidgetHelpRemind::on_btnSubmit_clicked()
{
    close();
}
