/*
 * Turns the resource manager's reports into a button text or a turning picture for one lesson.
 * init stores the control and connects the manager's signals, refreshDownloadStatus binds a lesson
 * and its files, and start hands these to the manager, so the calls belong in that order. The
 * slots compare the reported lesson id with the bound one. A success leads back to
 * refreshDownloadStatus, which counts the files again and so decides whether the finished state
 * shows.
 */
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
// One turning step for all indicators at once.
int g_rotateCounter = 0;

const QString kTurningImage = QStringLiteral(":/image/class/downLodeing.png");
const QString kFinishedImage = QStringLiteral(":/image/class/downloadFinish.png");
const QString kDownloadText = QStringLiteral("Download");
const QString kCompleteText = QStringLiteral("Complete");
} // namespace

DownloadClassResourceUtil::DownloadClassResourceUtil(QObject* parent)
    : QObject(parent)
{
    m_timer.setInterval(kRotateIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &DownloadClassResourceUtil::slot_rotateIcon);
}

DownloadClassResourceUtil::~DownloadClassResourceUtil() = default;

int DownloadClassResourceUtil::rotateCounter()
{
    return g_rotateCounter;
}

QString DownloadClassResourceUtil::percentText(double percent)
{
    // Six significant digits without trailing zeros: 50 gives "50%", 45.5 gives "45.5%" and
    // 33.333333 gives "33.3333%".
    return QStringLiteral("%1%").arg(QString::number(percent, 'g', 6));
}

void DownloadClassResourceUtil::init(QPushButton* button, QLabel* label, const bool useLabel)
{
    qInfo("resourcedownload:init");
    m_button = button;
    m_label = label;
    m_useLabel = useLabel;
    DownloadResourceMgr* manager = DownloadResourceMgr::instance();
    // Call init once per object: a second call would connect the slots again and run each of them
    // twice per signal.
    connect(manager, &DownloadResourceMgr::signal_onSuccess, this,
        &DownloadClassResourceUtil::slot_classdownload_onSuccess);
    connect(manager, &DownloadResourceMgr::signal_onFailure, this,
        &DownloadClassResourceUtil::slot_classdownload_onFailure);
    connect(manager, &DownloadResourceMgr::signal_downloadProgress, this,
        &DownloadClassResourceUtil::slot_classdownload_progress);
    connect(manager, &DownloadResourceMgr::signal_abort, this, &DownloadClassResourceUtil::slot_abort);
}

bool DownloadClassResourceUtil::isDownloading() const
{
    // An indicator without a lesson has an empty id; the first test keeps it from matching a
    // manager whose id is empty as well.
    return !m_resourceId.isEmpty() && DownloadResourceMgr::instance()->getResourceId() == m_resourceId;
}

void DownloadClassResourceUtil::showFinished()
{
    // Stopped before the picture is set, or the next tick would put the turning picture over the
    // finished one.
    m_timer.stop();
    if (m_useLabel) {
        if (m_label) {
            m_label->setPixmap(QPixmap(kFinishedImage));
            m_label->show();
        }
    } else if (m_button) {
        m_button->setText(kCompleteText);
    }
}

void DownloadClassResourceUtil::refreshDownloadStatus(
    const QString& resourceId, const QVector<DownloadFileInfo>& files)
{
    qInfo("resourcedownload:refreshDownloadStatus, resourceId:%s", qUtf8Printable(resourceId));
    // The id has to be set before the steps below, because isDownloading and
    // setDownloadLabelPercent compare it with the manager's.
    m_resourceId = resourceId;
    m_files = files;
    DownloadResourceMgr* manager = DownloadResourceMgr::instance();
    QSet<QString> downloaded;
    const int percent = manager->calculateDownloadProgress(resourceId, files, downloaded);
    qInfo("resourcedownload:currentPercent:%d", percent);
    if (percent > 0 && percent < 100)
        setDownloadLabelPercent(percent);
    const bool downloading = isDownloading();
    if (downloading) {
        qInfo("resourcedownload:isDownloading");
        manager->updateResource(resourceId, files);
    }
    // With 40 percent on disk and no running download of this lesson, setDownloadLabelPercent has
    // returned without effect and the button offers "Download" again. With the download running,
    // the button keeps "40%".
    if (percent == 100)
        showFinished();
    else if (!downloading && !m_useLabel && m_button)
        m_button->setText(kDownloadText);
}

void DownloadClassResourceUtil::setDownloadLabelPercent(double percent)
{
    qInfo("resourcedownload:setDownloadLabelPercent:%f", percent);
    if (m_useLabel || !m_button || !isDownloading())
        return;
    // The last percent counts as done: 99 still reads "99%", 99.5 reads "Complete".
    m_button->setText(percent > 99 ? kCompleteText : percentText(percent));
}

void DownloadClassResourceUtil::start()
{
    qInfo("resourcedownload:start");
    DownloadResourceMgr::instance()->download(m_resourceId, m_files);
    if (m_useLabel) {
        // The first turn comes one interval later; until then the label shows whatever picture it
        // had.
        m_timer.start();
        if (m_label)
            m_label->show();
    }
}

void DownloadClassResourceUtil::slot_rotateIcon()
{
    ++g_rotateCounter;
    // Counter values 1, 2, 3 and 4 give 90, 180, 270 and 0 degrees. As the counter is shared, two
    // running indicators both push it on, and each one then skips angles.
    const int angle = (g_rotateCounter * 90) % 360;
    if (!m_label)
        return;
    QTransform turn;
    turn.rotate(angle);
    // Each step turns a fresh copy of the source picture, so the smoothing does not add up from
    // tick to tick.
    m_label->setPixmap(QPixmap(kTurningImage).transformed(turn, Qt::SmoothTransformation));
}

void DownloadClassResourceUtil::logMismatch(const QString& otherId) const
{
    qInfo("resourcedownload:classId(%s) != resourceId(%s)", qUtf8Printable(m_resourceId),
        qUtf8Printable(otherId));
}

void DownloadClassResourceUtil::slot_classdownload_progress(const QString& resourceId, double percent)
{
    if (resourceId != m_resourceId)
        return;
    setDownloadLabelPercent(percent);
}

void DownloadClassResourceUtil::slot_classdownload_onSuccess(const QString& resourceId)
{
    qInfo("resourcedownload:slot_classdownload_onSuccess resourceId:%s", qUtf8Printable(resourceId));
    // The test for an empty id matters for an unbound indicator, whose own empty id would
    // otherwise match and announce a success.
    if (resourceId.isEmpty() || resourceId != m_resourceId) {
        // Another lesson is complete, not this one: this indicator shows no finish for it. Its
        // picture stops turning only when this lesson's download is not the one running.
        logMismatch(resourceId);
        if (!isDownloading())
            m_timer.stop();
        return;
    }
    promptMessageWidget::showPrompt(
        QStringLiteral("download all voice material success"), nullptr, kPromptSeconds, false);
    // The recount waits for the next pass of the event loop, after the manager's signal has
    // returned. With this object as the context, the call is dropped if the indicator is deleted
    // first.
    QTimer::singleShot(0, this, [this] { slot_timer_on_success(); });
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
        logMismatch(resourceId);
}

void DownloadClassResourceUtil::slot_abort(const QString& resourceId)
{
    qInfo("resourcedownload:slot_abort resourceId:%s", qUtf8Printable(resourceId));
    m_timer.stop();
    if (m_useLabel && m_label)
        m_label->hide();
    if (resourceId != m_resourceId)
        logMismatch(resourceId);
}
