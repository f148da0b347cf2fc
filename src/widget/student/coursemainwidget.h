#pragma once

#include "widget/basecoursemainwidget.h"

namespace Ui {
class CourseMainWidget;
}

// The student's lobby: the title bar, the student's avatar and nickname (a click on the avatar opens
// the personal menu with the log-out) and the welcome page of the lesson area.
class CourseMainWidget : public BaseCourseMainWidget
{
    Q_OBJECT
public:
    explicit CourseMainWidget(QWidget* parent = nullptr);
    ~CourseMainWidget() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void on_pushButtonMin_clicked();
    void on_closePushButton_clicked();

private:
    Ui::CourseMainWidget* ui;
};
