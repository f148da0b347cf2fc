#pragma once

#include "utility/widget/basemainwidget.h"

namespace Ui {
class WidgetQuit;
}

// The dialog behind the lobby's close button: hide the program to the tray or quit it, optionally
// remembering the answer under "quit/info" so that the dialog is not asked again. Window-modal
// tool window; hidden after use, so it keeps the user's last choice when shown again.
class WidgetQuit : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit WidgetQuit(QWidget* parent = nullptr);
    ~WidgetQuit() override;

    // The quit path's engine step: releases the live engine once and forgets it, so that nothing
    // uses a released engine; nothing happens when no engine has started or it was released.
    static void releaseLiveEngine();

signals:
    void quitInfoChange();
    void minToTray();

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();

private:
    Ui::WidgetQuit* ui;
};
