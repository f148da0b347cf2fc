/*
 * Fills the labels of one student card with texts prepared by TeacherLobbyRules::studentCardTexts,
 * so this class holds only the choice of what to hide, the gender icon and the avatar download.
 */
#include "widget/teacher/studentsinfoitem.h"

#include "biz/httpapi/entity/studentsinfoitemif.h"
#include "session/teacher/teacherlobbyrules.h"
#include "ui_studentsinfoitem.h"
#include "utility/download/downloadutil.h"

StudentsInfoItem::StudentsInfoItem(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::StudentsInfoItem)
{
    ui->setupUi(this);
}

StudentsInfoItem::~StudentsInfoItem()
{
    delete ui;
}

void StudentsInfoItem::setStudentInfo(const StudentsInfoItemIf& student)
{
    const TeacherLobbyRules::StudentCardTexts texts = TeacherLobbyRules::studentCardTexts(student);
    ui->labelStudentName->setText(texts.name);
    ui->labelAgeNum->setText(texts.age);
    ui->labelGrdLevel->setText(texts.grade);
    ui->labelUid->setText(texts.uid);
    // The label is hidden here and not shown again by a later call, so a card is filled once,
    // right after it is created, and replaced when the details change.
    if (texts.accounts.isEmpty()) {
        ui->labelIm->hide();
    } else {
        ui->labelIm->setText(texts.accounts);
        // Lets the teacher mark the accounts with the mouse and copy them.
        ui->labelIm->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    if (texts.intention.isEmpty())
        ui->labelGoal->hide();
    else
        ui->labelGoal->setText(texts.intention);
    ui->labelGender->setStyleSheet(texts.male
            ? QStringLiteral("border-image: url(:/image/class/icon_male.png);")
            : QStringLiteral("border-image: url(:/image/class/icon_female.png);"));
    // Without an address the default avatar stays.
    const QString headUrl = student.getHeadUrl();
    // The download is handed the label itself, so the picture is put there without further work in
    // this method.
    if (!headUrl.isEmpty()) {
        DownloadUtil::downloadImage(
            this, headUrl, ui->labelStudentHead, QStringLiteral("QLabel"), false, QString(), QString());
    }
}
