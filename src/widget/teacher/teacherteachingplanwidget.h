#pragma once

#include "utility/widget/basemainwidget.h"

#include <QString>

class QLabel;

namespace Ui {
class TeacherTeachingPlanWidget;
}

// The teacher's lesson-plan pop-up on the class page: a list of one row whose link, "Access Lesson
// Plan", opens the lesson plan's address with the desktop's handler for it and closes the pop-up;
// without an address the row says that the lesson has no plan.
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
    static constexpr int kIconSide = 36;
    void buildPlanRow();

    Ui::TeacherTeachingPlanWidget* ui;
    QLabel* m_icon = nullptr;
    QLabel* m_hint = nullptr;
    QString m_planUrl;
};
