#pragma once

#include "biz/httpapi/entity/lobbyentity.h"
#include "widget/student/coursedetailsitem.h"

#include <QList>
#include <QWidget>

namespace Ui {
class OneDayClassWidget;
}
class QBoxLayout;

// The lessons of one day in the student lobby's scroll area: a booked section and a finished section,
// each headed by its label, with a line between them; one card takes half the width, more are laid
// out two to a row. Only the booked cards' join clicks are passed on (signal_clickedJoinClass, which
// the lobby connects to its join slot); a finished card's join click goes nowhere.
class OneDayClassWidget : public QWidget
{
    Q_OBJECT
public:
    explicit OneDayClassWidget(QWidget* parent = nullptr);
    ~OneDayClassWidget() override;

    // Fills the panel once; call it while the lobby is the parent.
    void setClassInfo(const QList<BookedCourseDetail>& lessons);

    QList<CourseDetailsItem*> bookedCards() const { return m_booked; }
    QList<CourseDetailsItem*> finishedCards() const { return m_finished; }

signals:
    void signal_clickedJoinClass(BookedCourseDetail lesson);

private:
    QList<CourseDetailsItem*> addSection(QBoxLayout* column, const QList<BookedCourseDetail>& lessons);

    Ui::OneDayClassWidget* ui;
    QList<CourseDetailsItem*> m_booked;
    QList<CourseDetailsItem*> m_finished;
};
