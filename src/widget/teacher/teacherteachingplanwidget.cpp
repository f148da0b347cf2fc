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
    // The address comes from the server: only a web page is handed to the desktop, never a local
    // file or another scheme whose handler could run something.
    const QUrl url(m_planUrl, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        const bool opened = QDesktopServices::openUrl(url);
        qInfo("open lesson plan: %d", opened ? 1 : 0);
    } else {
        qWarning(
            "lesson plan not opened: not a web address (scheme \"%s\")", qUtf8Printable(scheme.left(16)));
    }
    close();
}

void TeacherTeachingPlanWidget::on_closePushButton_clicked()
{
    close();
}
