#pragma once

#include "utility/widget/basemainwidget.h"

#include <QString>

class QMessageBox;

namespace Ui {
class SettingWidget;
}

// The application settings of both lobbies, four pages chosen from a menu on the left: Device (the
// speaker, microphone and camera in use and the device test), Setting (starting with the desktop
// session, and what closing the lobby does), Download (the folder of downloaded lesson files: open
// it, delete its files) and About (version and a manual upgrade check). It always opens on the
// Device page. Nothing is kept here: every value is read from where it is stored and every change is
// written back at once.
class SettingWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    enum Page
    {
        SettingPage = 0,
        DownloadPage = 1,
        AboutPage = 2,
        DevicePage = 3,
    };

    explicit SettingWidget(QWidget* parent = nullptr);
    ~SettingWidget() override;

    // Fills the three device names from the device manager.
    void initCurDevNames();
    int currentPage() const;
    // The program the autostart entry must start to count as on.
    static QString programPath();

signals:
    // The close choice was written to "quit/info".
    void quitInfoChange();

public slots:
    void on_pushButtonDevice_clicked();
    void on_pushButtonSetting_clicked();
    void on_pushButtonFile_clicked();
    void on_pushButtonAbout_clicked();
    void on_startCheckBox_stateChanged(int state);
    void on_minRadioButton_toggled(bool checked);
    void on_exitRadioButton_toggled(bool checked);
    void on_pushButtonOpenFile_clicked();
    void on_pushButtonClear_clicked();
    void on_pushButtonDeviceDetecting_clicked();
    void on_pushButtonChecChecUpgrade_clicked();
    void on_closePushButton_clicked();
    void slot_showCurrentSetting();
    void slot_on_no_new_version();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showPage(Page page);
    void writeQuitChoice(int quit);
    // An information box over the dialog with the UI text of key; it does not block.
    QMessageBox* showBox(const QString& key);

    Ui::SettingWidget* ui;
    // The Setting page shows a close choice that is not stored yet.
    bool m_choiceShownOnly = false;
};
