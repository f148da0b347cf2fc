#include "widget/teacher/teacherteachingplanwidget.h"

#include "ui_teacherteachingplanwidget.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QUrl>
#include <QVBoxLayout>
#include <QtDebug>

TeacherTeachingPlanWidget::TeacherTeachingPlanWidget(QWidget* parent)
    : BaseMainWidget(parent)
    , ui(new Ui::TeacherTeachingPlanWidget)
{
    setResizable(false);
    ui->setupUi(this);
    connect(ui->labelAccess, &QLabel::linkActivated, this, &TeacherTeachingPlanWidget::slot_linkActivated);
    buildPlanRow();
    setPlanUrl(QString());
}

void TeacherTeachingPlanWidget::buildPlanRow()
{
    // The plan is the list's one row, at its top, as the teaching videos and audios are: its
    // picture, the link and what the link does; without a plan the row says so.
    auto* row = new QWidget(ui->widget);
    row->setObjectName(QStringLiteral("widgetPlanRow"));
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(
        QStringLiteral("QWidget#widgetPlanRow{background-color: #f5f5f5; border-radius: 6px;}"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(12, 10, 12, 10);
    rowLayout->setSpacing(12);
    m_icon = new QLabel(row);
    m_icon->setObjectName(QStringLiteral("labelPlanIcon"));
    m_icon->setFixedSize(kIconSide, kIconSide);
    m_icon->setStyleSheet(QStringLiteral("background: transparent;"));
    rowLayout->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    ui->verticalLayout_2->removeWidget(ui->labelAccess);
    ui->labelAccess->setParent(row);
    ui->labelAccess->setStyleSheet(
        QStringLiteral("background: transparent; font-size: 16px; color: #333333;"));
    ui->labelAccess->setTextFormat(Qt::RichText);
    texts->addWidget(ui->labelAccess);
    m_hint = new QLabel(tr("Opens in your web browser"), row);
    m_hint->setObjectName(QStringLiteral("labelPlanHint"));
    m_hint->setStyleSheet(QStringLiteral("background: transparent; font-size: 12px; color: #999999;"));
    texts->addWidget(m_hint);
    rowLayout->addLayout(texts, 1);
    ui->verticalLayout_2->setContentsMargins(10, 10, 10, 10);
    ui->verticalLayout_2->addWidget(row, 0, Qt::AlignTop);
    ui->verticalLayout_2->addStretch(1);
}

TeacherTeachingPlanWidget::~TeacherTeachingPlanWidget()
{
    delete ui;
}

void TeacherTeachingPlanWidget::setPlanUrl(const QString& url)
{
    m_planUrl = url;
    const bool hasPlan = !url.trimmed().isEmpty();
    // The link in the program's accent colour, not the desktop's link blue.
    ui->labelAccess->setText(hasPlan
            ? QStringLiteral(
                "<a href=\"%1\" style=\"color: #f06450; text-decoration: none;\">Access Lesson Plan</a>")
                  .arg(url.toHtmlEscaped())
            : tr("This lesson has no lesson plan."));
    ui->labelAccess->setCursor(hasPlan ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_hint->setVisible(hasPlan);
    // The tool strip's own picture of the plan: its checked state (white on the accent colour), or
    // the greyed one without a plan.
    const QPixmap sprite(hasPlan ? QStringLiteral(":/image/class/icon_teaching_plan.png")
                                 : QStringLiteral(":/image/class/icon_plan_disabled.png"));
    const int state = hasPlan ? 92 : 0;
    m_icon->setPixmap(sprite.copy(state, 0, 46, 42)
                          .scaled(kIconSide, kIconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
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
