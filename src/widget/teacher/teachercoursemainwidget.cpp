#include "widget/teacher/teachercoursemainwidget.h"

#include "mgr/singleton.h"
#include "mgr/teachercurrentuser.h"
#include "ui_teachercoursemainwidget.h"
#include "utility/download/downloadutil.h"

#include <QDateTime>
#include <QEvent>
#include <QLocale>
#include <QMenu>

namespace {
const qint64 kBeijingOffsetSecs = 8 * 3600;
}

TeacherCourseMainWidget::TeacherCourseMainWidget(QWidget* parent)
    : BaseCourseMainWidget(parent)
    , ui(new Ui::TeacherCourseMainWidget)
{
    ui->setupUi(this);
    initPersonalMenu();
    const TeacherLoginDataEntity me = Singleton<TeacherCurrentUser>::instance()->getLoginData();
    ui->labelUserName->setText(me.nickname);
    ui->labelWelcome->setText(QStringLiteral("Welcome back, %1").arg(me.nickname));
    const QDateTime beijing = QDateTime::currentDateTimeUtc().addSecs(kBeijingOffsetSecs);
    ui->labelToday->setText(
        QStringLiteral("Today at Beijing time: %1")
            .arg(QLocale(QLocale::English).toString(beijing.date(), QStringLiteral("dddd, d MMMM yyyy"))));
    ui->labelGreeting->setText(QStringLiteral("Have a great class!"));
    if (!me.avatar.isEmpty()) {
        const QString fallback = QStringLiteral(":/image/class/defaultAvatar.png");
        DownloadUtil::downloadImage(this, me.avatar, ui->labelUserHead,
            QStringLiteral("QLabel#labelUserHead"), false, fallback, fallback);
    }
    ui->labelUserHead->installEventFilter(this);
}

TeacherCourseMainWidget::~TeacherCourseMainWidget()
{
    delete ui;
}

bool TeacherCourseMainWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->labelUserHead && event->type() == QEvent::MouseButtonRelease && m_personalMenu) {
        m_personalMenu->popup(ui->labelUserHead->mapToGlobal(QPoint(0, ui->labelUserHead->height() + 4)));
        return true;
    }
    return BaseCourseMainWidget::eventFilter(watched, event);
}

void TeacherCourseMainWidget::on_pushButtonMin_clicked()
{
    showMinimized();
}

void TeacherCourseMainWidget::on_closePushButton_clicked()
{
    onCloseButtonClicked();
}
