/*
 * Writes one student's values into the labels of a generated form and keeps the selected flag,
 * which setSelected stores together with the bar's colour. Until the first setSelected call the
 * flag is true and the bar looks as the form draws it.
 */
#include "widget/teacher/studentinfowidget.h"

#include "ui_studentinfowidget.h"

#include <QImage>
#include <QPixmap>

StudentInfoWidget::StudentInfoWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::StudentInfoWidget)
{
    ui->setupUi(this);
    ui->label_like->setPixmap(QPixmap(QStringLiteral(":/image/background/praise.png")));
}

StudentInfoWidget::~StudentInfoWidget()
{
    delete ui;
}

void StudentInfoWidget::setSelected(bool selected)
{
    m_selected = selected;
    ui->label_red->setStyleSheet(selected ? QStringLiteral("background-color:rgb(240, 100, 80);")
                                          : QStringLiteral("background-color:rgb(255, 255, 255);"));
}

void StudentInfoWidget::setInfo(const QString& picturePath, int likeNum, const QString& name)
{
    QImage picture;
    // A file that cannot be decoded is treated like a missing path. A later call may switch
    // between picture and letter, because a QLabel drops the one when given the other.
    if (!picturePath.isEmpty() && picture.load(picturePath))
        ui->label_picture->setPixmap(QPixmap::fromImage(picture));
    else // without a picture the round badge carries the name's first letter
        ui->label_picture->setText(name.left(1).toUpper());
    setLikeNum(likeNum);
    ui->label_name->setText(name);
}

void StudentInfoWidget::setLikeNum(int likeNum)
{
    ui->label_likenum->setText(QString::number(likeNum));
}
