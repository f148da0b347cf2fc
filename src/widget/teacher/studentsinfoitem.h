#pragma once

#include <QWidget>

class StudentsInfoItemIf;

namespace Ui {
class StudentsInfoItem;
}

// The card of one booked student in the teacher lobby's lesson details: avatar, nickname, gender
// icon, level badge, learning intention, id, age and instant-messaging accounts. Every value the
// student supplied is shown as text, never read as markup.
class StudentsInfoItem : public QWidget
{
    Q_OBJECT
public:
    explicit StudentsInfoItem(QWidget* parent = nullptr);
    ~StudentsInfoItem() override;

    void setStudentInfo(const StudentsInfoItemIf& student);

private:
    Ui::StudentsInfoItem* ui;
};
