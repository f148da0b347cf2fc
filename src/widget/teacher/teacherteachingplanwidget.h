#pragma once

#include "utility/widget/basemainwidget.h"

#include <QString>

namespace Ui {
class TeacherTeachingPlanWidget;
}

// The teacher's lesson-plan pop-up on the class page: one link, "Access Lesson Plan", that opens the
// lesson plan's address with the desktop's handler for it and closes the pop-up.
class TeacherTeachingPlanWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit TeacherTeachingPlanWidget(QWidget* parent = nullptr);
    ~TeacherTeachingPlanWidget() override;

    void setPlanUrl(const QString& url);
    QString planUrl() const { return m_planUrl; }

public slots:
    // Opens the stored address (a web address only), whatever link the label reports, and closes the
    // pop-up.
    void slot_linkActivated(QString link);
    void on_closePushButton_clicked();

private:
    Ui::TeacherTeachingPlanWidget* ui;
    QString m_planUrl;
};
