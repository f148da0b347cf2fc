#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class WidgetTitleBar;
}

// The title bar of a frameless window: a 40-pixel strip with the logo, a help button (hidden) and
// minimise, maximise and close buttons that act on the parent window. A double click on the strip
// toggles the parent between maximised and normal. With closeParent false the close button only
// emits signal_btnClose() and the owner decides.
class WidgetTitleBar : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetTitleBar(QWidget* parent = nullptr, bool closeParent = true);
    ~WidgetTitleBar() override;

    // The help centre of the build role: the student build's help page on the test web server, the
    // teacher build's FAQ page on the operator's web site (both hosts are start-up settings).
    static QString helpUrl();

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void signal_btnMin();
    void signal_btnMax();
    void signal_btnClose();

public slots:
    void on_pushButtonHelp_clicked();
    void on_pushButtonMin_clicked();
    void on_pushButtonMax_clicked();
    void on_closePushButton_clicked();

private:
    Ui::WidgetTitleBar* ui;
    QWidget* m_parentWindow;
    bool m_closeParent;
};
