/*
 * Turns each button press into signal_downloadControl, true for Ok and false for Cancel, sent
 * before the prompt closes.
 */
#include "widget/teacher/downloadpromptwidget.h"

DownloadPromptWidget::DownloadPromptWidget(QWidget* parent)
    : QWidget(parent)
{
}

void DownloadPromptWidget::on_pushButtonOk_clicked()
{
    emit signal_downloadControl(true);
    close();
}

void DownloadPromptWidget::on_pushButtonCancel_clicked()
{
    emit signal_downloadControl(false);
    close();
}
