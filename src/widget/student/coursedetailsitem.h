#pragma once

#include "biz/httpapi/entity/lobbyentity.h"
#include "session/student/lessoncardrules.h"

#include <QMetaType>
#include <QString>
#include <QWidget>

namespace Ui {
class CourseDetailsItem;
}

Q_DECLARE_METATYPE(BookedCourseDetail)

// One lesson card of the student lobby: start time, course, unit, teacher and platform, with the
// preparation or review page on the left button and, on the right, the join button that opens the
// recording or, for a lesson of today in our own classroom, asks the lobby to enter it. Texts and
// buttons are decided from the clock (LessonCardRules::now) when the card is bound.
class CourseDetailsItem : public QWidget
{
    Q_OBJECT
public:
    explicit CourseDetailsItem(QWidget* parent = nullptr);
    ~CourseDetailsItem() override;

    void bindData(const BookedCourseDetail& lesson);
    const BookedCourseDetail& lesson() const { return m_lesson; }
    const LessonCardRules::View& view() const { return m_view; }

signals:
    void signal_clickedJoinClass(BookedCourseDetail lesson);

private slots:
    void on_pushButtonJoinClass_clicked();
    void on_pushButtonBeforeClass_clicked();
    void slot_onSuccess_getMemberCenterUrl(QString response);
    void slot_onSuccess_getRecordUrl(QString response);

private:
    void requestToken(void (CourseDetailsItem::*onSuccess)(QString));

    Ui::CourseDetailsItem* ui;
    BookedCourseDetail m_lesson;
    LessonCardRules::View m_view;
};
