#pragma once

#include <QWidget>

// An Ok/Cancel prompt about a download that reports the user's choice and closes. It has no form of
// its own: whoever shows it connects its buttons to the two slots.
class DownloadPromptWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DownloadPromptWidget(QWidget* parent = nullptr);

signals:
    void signal_downloadControl(bool isClickOk);

public slots:
    void on_pushButtonOk_clicked();
    void on_pushButtonCancel_clicked();
};
