#include "widget/student/timetableitem.h"

#include "ui_timetableitem.h"

#include <QLocale>

TimetableItem::TimetableItem(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::TimetableItem)
{
    ui->setupUi(this);
}

TimetableItem::~TimetableItem()
{
    delete ui;
}

// The day in the cell's language (its other words are Chinese too), not the machine's: a day's
// name in English runs into the next cell's.
void TimetableItem::setDate(const QDate& date)
{
    const QString day = date == QDate::currentDate()
        ? QStringLiteral("今天")
        : QLocale(QLocale::Chinese, QLocale::China).toString(date, QStringLiteral("dddd"));
    ui->labelDay->setText(date.toString(QStringLiteral("MM-dd ")) + day);
}

void TimetableItem::setClassNum(int count)
{
    ui->labelClassNum->setText(QStringLiteral("%1节课").arg(count));
}

void TimetableItem::setSelectedStyle()
{
    const QString style = QStringLiteral("QLabel{\ncolor:#ea688e;\n}");
    ui->labelDay->setStyleSheet(style);
    ui->labelClassNum->setStyleSheet(style);
}

void TimetableItem::setUnselectedStyle()
{
    const QString style = QStringLiteral("QLabel{\ncolor:#818181;\n}");
    ui->labelDay->setStyleSheet(style);
    ui->labelClassNum->setStyleSheet(style);
}

QString TimetableItem::dayText() const
{
    return ui->labelDay->text();
}

QString TimetableItem::classNumText() const
{
    return ui->labelClassNum->text();
}
