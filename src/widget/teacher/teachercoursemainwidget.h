#pragma once

#include "widget/basecoursemainwidget.h"

namespace Ui {
class TeacherCourseMainWidget;
}

// The teacher's lobby: the title bar, the teacher's avatar and nickname (a click on the avatar opens
// the personal menu with the log-out) and the welcome page of the lesson area, dated at Beijing time.
class TeacherCourseMainWidget : public BaseCourseMainWidget
{
    Q_OBJECT
public:
    explicit TeacherCourseMainWidget(QWidget* parent = nullptr);
    ~TeacherCourseMainWidget() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void on_pushButtonMin_clicked();
    void on_closePushButton_clicked();

private:
    Ui::TeacherCourseMainWidget* ui;
};
