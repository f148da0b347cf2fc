#pragma once

#include "widget/widgetinteraction.h"

namespace Ui {
class WidgetInteractionStudent;
}

// The student's tool strip: pen, eraser, pen colour and undo. Built on a class page that already
// has its board, it drives that board and the page's colour palette.
class WidgetInteractionStudent : public WidgetInteraction
{
    Q_OBJECT
public:
    explicit WidgetInteractionStudent(QWidget* parent = nullptr);
    ~WidgetInteractionStudent() override;

    void setMessageWarn(bool on) override;
    // A lesson watched in supervision: nothing to draw with; undo stays.
    void disableAll();

public slots:
    void slot_setClickedTextBtn(bool bChecked) override;
    void slot_setClickedPenBtn(bool bChecked) override;
    void slot_setClickedChatBnt(bool bChecked) override;
    void slot_setEnablePenBtn(bool bEnable) override;
    void slot_setEnableTextBtn(bool bEnable) override;
    void slot_setColorBtnImg(int idx) override;

private:
    Ui::WidgetInteractionStudent* ui;
};
