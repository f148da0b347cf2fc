#pragma once

#include <QDate>
#include <QWidget>

namespace Ui {
class TimetableItem;
}

// One day cell of the student lobby's week strip: the date with the weekday (or the word for
// today) and the number of booked lessons, in the selected or the unselected colour.
class TimetableItem : public QWidget
{
    Q_OBJECT
public:
    explicit TimetableItem(QWidget* parent = nullptr);
    ~TimetableItem() override;

    // "MM-dd " followed by "今天" for today, else by the weekday's name in the system locale.
    void setDate(const QDate& date);
    // "%1节课".
    void setClassNum(int count);
    void setSelectedStyle();
    void setUnselectedStyle();

    QString dayText() const;
    QString classNumText() const;

private:
    Ui::TimetableItem* ui;
};
