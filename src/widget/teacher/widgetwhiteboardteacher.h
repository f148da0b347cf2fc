#pragma once

#include "widget/widgetwhiteboard.h"

class WidgetHelpdeskTeacher;

// The teacher's whiteboard. Erase clears the whole page, whoever drew on it (as every member does
// with the teacher's erasure); a page turn is told to the lesson, so the students' boards follow.
// Its "Help desk" button shows the teacher's problem report form, which gets the lesson's members.
class WidgetWhiteBoardTeacher : public WidgetWhiteBoard
{
public:
    explicit WidgetWhiteBoardTeacher(QWidget* parent = nullptr);
    ~WidgetWhiteBoardTeacher() override;

    void setLesson(const LessonPtr& lesson) override;
    void on_btnHelpdesk_clicked() override;
    WidgetHelpdeskTeacher* helpdeskForm() const { return m_helpdesk; }

    void on_btnPrePage_clicked() override;
    void on_btnNextPage_clicked() override;
    void on_btnErase_clicked() override;

    // A problem report reached the operator: a confirmation over the board.
    void slot_helpdeskSent();

private:
    WidgetHelpdeskTeacher* m_helpdesk;
};
