#pragma once

#include "widget/widgetvideotool.h"

namespace Ui {
class WidgetVideoToolTeacherRole;
}

// The tool bar of the teacher's tile: in the teacher build it switches the teacher's own microphone
// (here, through the live engine) and camera (through the tile); in the student build it shows only
// the speaking level.
class WidgetVideoToolTeacherRole : public WidgetVideoTool
{
    Q_OBJECT
public:
    explicit WidgetVideoToolTeacherRole(QWidget* parent = nullptr);
    ~WidgetVideoToolTeacherRole() override;

    void setToolButtons(bool visible, bool inChannel) override;
    QPushButton* audioButton() const override;
    void setVolumeLevel(int level) override;

    // The camera button's state without a click: checked means the camera is off.
    void setVideoBtnChecked();
    void setVideoBtnUnchecked();
    bool isVideoOn() const { return m_videoOn; }
    bool isAudioOn() const { return m_audioOn; }
    void setAudioOn(bool on) { m_audioOn = on; }

signals:
    void signal_setEnableVideo(bool enable);

public slots:
    void on_btnVideo_clicked();
    void on_btnAudio_clicked();

private:
    Ui::WidgetVideoToolTeacherRole* ui;
    bool m_videoOn = true;
    bool m_audioOn = true;
};
