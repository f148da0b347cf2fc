#pragma once

#include <QWidget>

namespace Ui {
class ClassWidgetSetting;
}
class DeviceSettingInClassWidget;

// The strip of two buttons on the classroom's mode pages: the audio button asks the page to show or
// hide its playback volume panel (signal_btnAudioClicked); the camera button opens the in-class device
// window and waits until it closes. The device window is made with the strip, so it carries out the
// teacher's remote device switch from then on, shown or not, and ends with the strip.
class ClassWidgetSetting : public QWidget
{
    Q_OBJECT
public:
    explicit ClassWidgetSetting(QWidget* parent = nullptr);
    ~ClassWidgetSetting() override;

    DeviceSettingInClassWidget* deviceWindow() const { return m_deviceWindow; }

signals:
    void signal_btnAudioClicked();

public slots:
    void on_btnAudio_clicked();
    void on_btnCamera_clicked();

private:
    Ui::ClassWidgetSetting* ui;
    DeviceSettingInClassWidget* m_deviceWindow;
};
