#include "widget/downloadclassresourceutil.h"

#include "mgr/downloadresourcemgr.h"
#include "utility/widget/promptmessagewidget.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSet>
#include <QTransform>
#include <QtDebug>

namespace {

constexpr int kRotateIntervalMs = 300;
// The turning picture's step counter, shared by every indicator.
int g_rotateCounter = 0;

const char kTurningImage[] = ":/image/class/downLodeing.png";
const char kFinishedImage[] = ":/image/class/downloadFinish.png";

} // namespace

DownloadClassResourceUtil::DownloadClassResourceUtil(QObject* parent)
    : QObject(parent)
{
    m_timer.setInterval(kRotateIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &DownloadClassResourceUtil::slot_rotateIcon);
}

void DownloadClassResourceUtil::init(QPushButton* button, QLabel* label, bool useLabel)
{
    qInfo("resourcedownload:init");
    m_button = button;
    m_label = label;
    m_useLabel = useLabel;
    DownloadResourceMgr* manager = DownloadResourceMgr::instance();
    connect(manager, &DownloadResourceMgr::signal_onSuccess, this,
        &DownloadClassResourceUtil::slot_classdownload_onSuccess);
    connect(manager, &DownloadResourceMgr::signal_onFailure, this,
        &DownloadClassResourceUtil::slot_classdownload_onFailure);
    connect(manager, &DownloadResourceMgr::signal_downloadProgress, this,
        &DownloadClassResourceUtil::slot_classdownload_progress);
    connect(manager, &DownloadResourceMgr::signal_abort, this, &DownloadClassResourceUtil::slot_abort);
}

void DownloadClassResourceUtil::refreshDownloadStatus(
    const QString& resourceId, const QVector<DownloadFileInfo>& files)
{
    qInfo("resourcedownload:refreshDownloadStatus, resourceId:%s", qUtf8Printable(resourceId));
    m_resourceId = resourceId;
    m_files = files;
    DownloadResourceMgr* manager = DownloadResourceMgr::instance();
    QSet<QString> downloaded;
    const int percent = manager->calculateDownloadProgress(m_resourceId, m_files, downloaded);
    qInfo("resourcedownload:currentPercent:%d", percent);
    if (percent > 0 && percent < 100)
        setDownloadLabelPercent(percent);
    const bool downloading = isDownloading();
    if (downloading) {
        qInfo("resourcedownload:isDownloading");
        manager->updateResource(m_resourceId, m_files);
    }
    if (percent == 100) {
        m_timer.stop();
        if (m_useLabel) {
            showFinishedIcon();
            if (m_label)
                m_label->show();
        } else if (m_button) {
            m_button->setText(QStringLiteral("Complete"));
        }
    } else if (!downloading && !m_useLabel && m_button) {
        m_button->setText(QStringLiteral("Download"));
    }
}

void DownloadClassResourceUtil::start()
{
    qInfo("resourcedownload:start");
    DownloadResourceMgr::instance()->download(m_resourceId, m_files);
    if (m_useLabel) {
        m_timer.start();
        if (m_label)
            m_label->show();
    }
}

bool DownloadClassResourceUtil::isDownloading() const
{
    // An indicator bound to no lesson is never downloading, even while the manager is idle.
    return !m_resourceId.isEmpty() && DownloadResourceMgr::instance()->getResourceId() == m_resourceId;
}

QString DownloadClassResourceUtil::percentText(double percent)
{
    return QStringLiteral("%1%").arg(percent, 0, 'g', 6);
}

void DownloadClassResourceUtil::setDownloadLabelPercent(double percent)
{
    qInfo("resourcedownload:setDownloadLabelPercent:%f", percent);
    if (m_useLabel || !m_button || !isDownloading())
        return;
    m_button->setText(percent > 99 ? QStringLiteral("Complete") : percentText(percent));
}

void DownloadClassResourceUtil::slot_rotateIcon()
{
    ++g_rotateCounter;
    const int angle = (g_rotateCounter * 90) % 360;
    if (!m_label)
        return;
    QTransform turn;
    turn.rotate(angle);
    m_label->setPixmap(
        QPixmap(QString::fromLatin1(kTurningImage)).transformed(turn, Qt::SmoothTransformation));
}

void DownloadClassResourceUtil::slot_classdownload_progress(const QString& resourceId, double percent)
{
    if (resourceId == m_resourceId)
        setDownloadLabelPercent(percent);
}

void DownloadClassResourceUtil::slot_classdownload_onSuccess(const QString& resourceId)
{
    qInfo("resourcedownload:slot_classdownload_onSuccess resourceId:%s", qUtf8Printable(resourceId));
    if (resourceId == m_resourceId) {
        promptMessageWidget::showPrompt(
            QStringLiteral("download all voice material success"), nullptr, 2, false);
        QTimer::singleShot(0, this, &DownloadClassResourceUtil::slot_timer_on_success);
        return;
    }
    logOtherId(resourceId);
    m_timer.stop();
    if (m_useLabel)
        showFinishedIcon();
}

void DownloadClassResourceUtil::slot_timer_on_success()
{
    qInfo("slot_timer_on_success");
    refreshDownloadStatus(m_resourceId, m_files);
}

void DownloadClassResourceUtil::slot_classdownload_onFailure(const QString& resourceId, int errorCode)
{
    qInfo("resourcedownload:slot_classdownload_onFailure resourceId:%s, errorCode:%d",
        qUtf8Printable(resourceId), errorCode);
    if (resourceId != m_resourceId)
        logOtherId(resourceId);
}

void DownloadClassResourceUtil::slot_abort(const QString& resourceId)
{
    qInfo("resourcedownload:slot_abort resourceId:%s", qUtf8Printable(resourceId));
    m_timer.stop();
    if (m_useLabel && m_label)
        m_label->hide();
    if (resourceId != m_resourceId)
        logOtherId(resourceId);
}

void DownloadClassResourceUtil::logOtherId(const QString& resourceId) const
{
    qInfo("resourcedownload:classId(%s) != resourceId(%s)", qUtf8Printable(m_resourceId),
        qUtf8Printable(resourceId));
}

void DownloadClassResourceUtil::showFinishedIcon()
{
    if (m_label)
        m_label->setPixmap(QPixmap(QString::fromLatin1(kFinishedImage)));
}
