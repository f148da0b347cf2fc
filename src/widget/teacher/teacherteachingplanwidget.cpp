#include "widget/teacher/teacherteachingplanwidget.h"

#include "ui_teacherteachingplanwidget.h"

#include <QDesktopServices>
#include <QUrl>
#include <QtDebug>

TeacherTeachingPlanWidget::TeacherTeachingPlanWidget(QWidget* parent)
    : BaseMainWidget(parent)
    , ui(new Ui::TeacherTeachingPlanWidget)
{
    setResizable(false);
    ui->setupUi(this);
    connect(ui->labelAccess, &QLabel::linkActivated, this, &TeacherTeachingPlanWidget::slot_linkActivated);
}

TeacherTeachingPlanWidget::~TeacherTeachingPlanWidget()
{
    delete ui;
}

void TeacherTeachingPlanWidget::setPlanUrl(const QString& url)
{
    m_planUrl = url;
    ui->labelAccess->setText(QStringLiteral("<a href=\"%1\">Access Lesson Plan").arg(url.toHtmlEscaped()));
}

void TeacherTeachingPlanWidget::slot_linkActivated(QString link)
{
    Q_UNUSED(link)
    const bool opened = QDesktopServices::openUrl(QUrl(m_planUrl, QUrl::TolerantMode));
    qInfo("open lesson plan: %d", opened ? 1 : 0);
    close();
}

void TeacherTeachingPlanWidget::on_closePushButton_clicked()
{
    close();
}
