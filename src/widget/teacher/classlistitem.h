#pragma once

#include "biz/httpapi/entity/teacherlobbyentity.h"

#include <QString>
#include <QWidget>

namespace Ui {
class ClassListItem;
}

// One row of the teacher's day list: the lesson's start at Beijing time and a coloured state badge
// ("Opened", "Booked", "Closed"), with a selected look. The state is fixed when the row is filled.
class ClassListItem : public QWidget
{
    Q_OBJECT
public:
    explicit ClassListItem(QWidget* parent = nullptr);
    ~ClassListItem() override;

    // Fills the row; the lesson has begun when now (epoch seconds) is at or after its begin_time.
    void setClassInfo(const TeacherClassListEntity& lesson);
    void setClassInfo(const TeacherClassListEntity& lesson, qint64 nowSecs);
    void setSelected(bool selected);

    QString getClassId() const { return m_classId; }
    int getBeginTime() const { return m_beginTime; }
    int state() const { return m_state; }

    static int classState(int status, bool started);
    static QString stateText(int state);

private:
    Ui::ClassListItem* ui;
    QString m_classId;
    int m_state = 0;
    int m_beginTime = 0;
};
