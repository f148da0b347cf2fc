#include "widget/student/coursemainwidget.h"

#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "ui_coursemainwidget.h"
#include "utility/download/downloadutil.h"

#include <QDate>
#include <QEvent>
#include <QLocale>
#include <QMenu>

CourseMainWidget::CourseMainWidget(QWidget* parent)
    : BaseCourseMainWidget(parent)
    , ui(new Ui::CourseMainWidget)
{
    ui->setupUi(this);
    initPersonalMenu();
    const StudentLoginDataEntity me = Singleton<StudentCurrentUser>::instance()->getLoginData();
    ui->labelUserName->setText(me.nickname);
    ui->labelWelcome->setText(QStringLiteral("%1，欢迎回来").arg(me.nickname));
    ui->labelToday->setText(QLocale(QLocale::Chinese, QLocale::China)
                                .toString(QDate::currentDate(), QStringLiteral("yyyy年M月d日 dddd")));
    ui->labelGreeting->setText(QStringLiteral("祝你学习愉快！"));
    if (!me.avatar.isEmpty()) {
        const QString fallback = QStringLiteral(":/image/class/defaultAvatar.png");
        DownloadUtil::downloadImage(this, me.avatar, ui->labelUserHead,
            QStringLiteral("QLabel#labelUserHead"), false, fallback, fallback);
    }
    ui->labelUserHead->installEventFilter(this);
}

CourseMainWidget::~CourseMainWidget()
{
    delete ui;
}

bool CourseMainWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->labelUserHead && event->type() == QEvent::MouseButtonRelease && m_personalMenu) {
        m_personalMenu->popup(ui->labelUserHead->mapToGlobal(QPoint(0, ui->labelUserHead->height() + 4)));
        return true;
    }
    return BaseCourseMainWidget::eventFilter(watched, event);
}

void CourseMainWidget::on_pushButtonMin_clicked()
{
    showMinimized();
}

void CourseMainWidget::on_closePushButton_clicked()
{
    onCloseButtonClicked();
}
