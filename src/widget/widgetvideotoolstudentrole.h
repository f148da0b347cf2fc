#pragma once

#include "widget/widgetvideotool.h"

namespace Ui {
class WidgetVideoToolStudentRole;
}

// The tool bar of a student's tile. In the teacher's hands it mutes the student's audio, grants or
// takes away drawing and praises; in the student build it shows only the speaking level. Its clicks
// become signals that the tile passes on with the member's uid.
class WidgetVideoToolStudentRole : public WidgetVideoTool
{
    Q_OBJECT
public:
    explicit WidgetVideoToolStudentRole(QWidget* parent = nullptr);
    ~WidgetVideoToolStudentRole() override;

    void setToolButtons(bool visible, bool inChannel) override;
    QPushButton* audioButton() const override;
    void setVolumeLevel(int level) override;

    // Big: the tile is shown enlarged; its buttons hide.
    void setIsBig(bool big);
    bool isBig() const { return m_big; }
    bool isAudioOn() const { return m_audioOn; }
    void setAudioOn(bool on) { m_audioOn = on; }
    bool isDrawOn() const { return m_drawOn; }

signals:
    void signal_switchBigVideo();
    void signal_switchSmallVideo();
    void signal_clickePraise();
    void signal_setEnableAudio(bool enable);
    void signal_setEnableDraw(bool enable);

public slots:
    void on_btnAudio_clicked();
    void on_btnDraw_clicked();
    void on_btnPraise_clicked();

public:
    // Switches between big and normal size. The form has no button for it (so it is no slot of the
    // form's connections); the classroom calls it.
    void on_btnZoom_clicked();

private:
    Ui::WidgetVideoToolStudentRole* ui;
    bool m_audioOn = true;
    bool m_drawOn = true;
    bool m_big = false;
};
