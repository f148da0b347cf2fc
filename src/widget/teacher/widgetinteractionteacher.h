#pragma once

#include "widget/widgetinteraction.h"

class QPushButton;

namespace Ui {
class WidgetInteractionTeacher;
}

// The teacher's tool strip: pen, text, eraser, pen colour, the teaching plan, video and audio
// popups, undo and the switch to the next continuous class. Built on a class page that already has
// its board, it drives that board; on the teacher's class page it also opens the popups and the
// class switch.
class WidgetInteractionTeacher : public WidgetInteraction
{
    Q_OBJECT
public:
    explicit WidgetInteractionTeacher(QWidget* parent = nullptr);
    ~WidgetInteractionTeacher() override;

    void setMessageWarn(bool on) override;
    // Of the plan, video and audio buttons only btn stays enabled (none when btn is none of them).
    void enableOnlyTeachingBtn(QPushButton* btn);
    // The plan, video and audio buttons enabled and unchecked.
    void resetTeachingBtns();
    void hideSwitchBtn();
    void showSwitchBtn();

signals:
    void signal_plan_btn_clicked(QPushButton* btn);
    void signal_video_btn_clicked(QPushButton* btn);
    void signal_audio_btn_clicked(QPushButton* btn);
    void signal_desktop_btn_clicked(QPushButton* btn);

public slots:
    void slot_setClickedTextBtn(bool bChecked) override;
    void slot_setClickedPenBtn(bool bChecked) override;
    void slot_setClickedChatBnt(bool bChecked) override;
    void slot_setEnablePenBtn(bool bEnable) override;
    void slot_setEnableTextBtn(bool bEnable) override;
    void slot_setColorBtnImg(int idx) override;

    void on_btnTeachingPlan_clicked();
    void on_btnTeachingVideo_clicked();
    void on_btnTeachingAudio_clicked();

private:
    Ui::WidgetInteractionTeacher* ui;
};
