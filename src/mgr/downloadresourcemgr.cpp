/*
 * Works through a list of files one transfer at a time and turns the result into signals tagged
 * with the task id. download() stops the old task, updateResource() takes the new list and drops
 * what is already on disk, and downloadImpl() fetches the head of m_pendingFiles. A finished
 * transfer leads back through a fresh disk check to downloadImpl(), a failed one through
 * m_retryTimer, until the pending list is empty. Disk-check progress and success go through queues
 * drained by zero-delay timers, while transfer progress, failure and abort are emitted directly.
 */
#include "mgr/downloadresourcemgr.h"

#include "mgr/http/httplogmask.h"
#include "mgr/http/httpmgr.h"
#include "mgr/http/networkdownloadreplyholder.h"

#include <QtDebug>

DownloadResourceMgr::DownloadResourceMgr()
{
    // Single shot, so isActive() means "waiting to retry" and turns false once the timer fires;
    // abort() and slot_timer_emit_success() rely on that.
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(kRetryDelayMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &DownloadResourceMgr::slot_timer_retry_download_resource);
}

DownloadResourceMgr::~DownloadResourceMgr() = default;

void DownloadResourceMgr::init()
{
    qInfo("resourcedownload:init");
}

QString DownloadResourceMgr::getResourceId() const
{
    return m_resourceId;
}

// Counts list entries found on disk, so one of three files gives 1 / 3 * 100 = 33.3, cut to 33.
// The division is done in double because integer division would give 0 until the last file is
// there.
int DownloadResourceMgr::calculateDownloadProgress(
    const QString& resourceId, const QVector<DownloadFileInfo>& files, QSet<QString>& downloadedUrls)
{
    downloadedUrls.clear();
    qInfo("resourcedownload:calculateDownloadProgress resourceId:%s", qUtf8Printable(resourceId));
    if (files.isEmpty()) {
        qWarning("resourcedownload:files is empty");
        return 100;
    }
    int downloaded = 0;
    for (const DownloadFileInfo& file : files) {
        if (NetWorkDownloadReplyHolder::isFileAlreadyDownloaded(file.url, file.dirPath)) {
            qInfo("resourcedownload:file url:%s has already downloaded",
                qUtf8Printable(HttpLogMask::maskUrl(file.url)));
            downloadedUrls.insert(file.url);
            ++downloaded;
        } else {
            qInfo("resourcedownload:file url:%s hasn't downloaded",
                qUtf8Printable(HttpLogMask::maskUrl(file.url)));
        }
    }
    qInfo("resourcedownload:total cnt:%d, downloadedCnt:%d", files.size(), downloaded);
    return static_cast<int>(static_cast<double>(downloaded) / files.size() * 100);
}

// Resets m_progress to the share found on disk, which is the base that slot_downloadProgress()
// adds to. The check runs over m_allFiles, not just the pending ones, so that finished files keep
// counting.
void DownloadResourceMgr::handleAlreadyDownloadedFiles()
{
    qInfo("resourcedownload:handleAlreadyDownloadedFiles");
    QSet<QString> downloadedUrls;
    m_progress = calculateDownloadProgress(m_resourceId, m_allFiles, downloadedUrls);
    qInfo("resourcedownload:progress:%d", m_progress);
    QVector<DownloadFileInfo> pending;
    for (const DownloadFileInfo& file : qAsConst(m_pendingFiles)) {
        if (downloadedUrls.remove(file.url))
            qInfo("resourcedownload:remove already downloaded file:%s", qUtf8Printable(file.toString()));
        else
            pending.append(file);
    }
    m_pendingFiles = pending;
    // The id is queued with the value because m_resourceId may belong to another task when the
    // timer fires. The delay also lets download() return before its listeners hear the first
    // progress.
    m_progressReports.enqueue({m_resourceId, m_progress});
    QTimer::singleShot(0, this, &DownloadResourceMgr::slot_timer_emit_already_downloaded_progress);
}

void DownloadResourceMgr::slot_timer_emit_already_downloaded_progress()
{
    if (m_progressReports.isEmpty())
        return; // dropped by an abort
    const QPair<QString, int> report = m_progressReports.dequeue();
    emit signal_downloadProgress(report.first, report.second);
}

// Starts no transfer itself: with nothing running it only queues a progress report. A running
// transfer or retry wait goes on, and the next downloadImpl() then picks from the new list.
void DownloadResourceMgr::updateResource(const QString& resourceId, const QVector<DownloadFileInfo>& files)
{
    qInfo("resourcedownload:updateResource resourceId:%s", qUtf8Printable(resourceId));
    // A blank address names no file: it is left out of the task, never fetched nor tried again.
    QVector<DownloadFileInfo> wanted;
    wanted.reserve(files.size());
    for (const DownloadFileInfo& file : files) {
        if (file.url.trimmed().isEmpty())
            qWarning("resourcedownload:file without address left out, dir:%s", qUtf8Printable(file.dirPath));
        else
            wanted.append(file);
    }
    m_resourceId = resourceId;
    m_allFiles = wanted;
    m_pendingFiles = wanted;
    // Counted after blank entries are gone, so that the shares of the remaining files can add up
    // to the whole.
    m_totalCount = wanted.size();
    qInfo("resourcedownload:cnt:%d", m_totalCount);
    handleAlreadyDownloadedFiles();
}

void DownloadResourceMgr::download(const QString& resourceId, const QVector<DownloadFileInfo>& files)
{
    qInfo("resourcedownload:download resources, resourceId:%s, files:%s", qUtf8Printable(resourceId),
        qUtf8Printable(DownloadFileInfo::toString(files)));
    // Must come before updateResource(): abort() reports and drops queued progress under
    // m_resourceId, which still has to be the old id here.
    abort();
    updateResource(resourceId, files);
    downloadImpl();
}

// The chosen file stays at the head of m_pendingFiles while it is fetched. It leaves only after a
// success, so a retry takes the same file again unless the list was replaced.
void DownloadResourceMgr::downloadImpl()
{
    qInfo("resourcedownload:downloadImpl");
    if (m_pendingFiles.isEmpty()) {
        qInfo("resourcedownload:no files left, emit signal_onSuccess");
        // Reached also when every file was on disk from the start, or the list was empty. Queuing
        // the success keeps it from being emitted inside download(), before the caller has
        // returned.
        m_successReports.enqueue(m_resourceId);
        QTimer::singleShot(0, this, &DownloadResourceMgr::slot_timer_emit_success);
        return;
    }
    m_currentFile = m_pendingFiles.first();
    qInfo("resourcedownload:currentDownloadFile:%s", qUtf8Printable(m_currentFile.toString()));
    m_currentHolder = HttpMgr::instance()->download(this, m_currentFile.url, m_currentFile.dirPath);
    // No holder means no signal will ever come, so the failure is raised here as code -99. In this
    // case signal_onFailure is emitted before download() returns, and the retry timer is already
    // running.
    if (!m_currentHolder) {
        qCritical("resourcedownload:download could not start");
        onFileFailed(-static_cast<int>(QNetworkReply::UnknownNetworkError));
        return;
    }
    connect(m_currentHolder, &NetWorkDownloadReplyHolder::signal_downloadProgress, this,
        &DownloadResourceMgr::slot_downloadProgress);
    connect(m_currentHolder, &NetWorkDownloadReplyHolder::signal_onSuccess, this,
        &DownloadResourceMgr::slot_onSuccess);
    connect(m_currentHolder, &NetWorkDownloadReplyHolder::signal_onFailure, this,
        &DownloadResourceMgr::slot_onFailure);
}

void DownloadResourceMgr::slot_timer_emit_success()
{
    if (m_successReports.isEmpty())
        return; // dropped by an abort
    qInfo("slot_timer_emit_success");
    // The queued id is used because a new task may have replaced m_resourceId since the success
    // was recorded; the older task still reports under its own id.
    const QString resourceId = m_successReports.dequeue();
    // The id is cleared only when no later task took its place in the meantime.
    if (m_resourceId == resourceId && !m_currentHolder && !m_retryTimer.isActive()
        && m_pendingFiles.isEmpty())
        m_resourceId.clear();
    emit signal_onSuccess(resourceId);
}

// Guards the three holder slots. A null sender(), as in a plain call outside signal delivery, is
// accepted; after releaseCurrentHolder() the old holder no longer matches and its late signals are
// ignored.
bool DownloadResourceMgr::isFromCurrentHolder() const
{
    // A report from a handle that is no longer current (aborted or replaced) is not this task's.
    return !sender() || sender() == m_currentHolder;
}

void DownloadResourceMgr::releaseCurrentHolder()
{
    // Deferred deletion, because this runs inside a signal of the holder itself; deleting it
    // directly would destroy the object that is still emitting.
    if (m_currentHolder)
        m_currentHolder->deleteLater(); // its end has been reported; nothing reads it any more
    m_currentHolder = nullptr;
}

void DownloadResourceMgr::slot_onSuccess(QString filePath)
{
    if (!isFromCurrentHolder())
        return;
    qInfo("resourcedownload:slot_onSuccess file:%s, filePath:%s", qUtf8Printable(m_currentFile.toString()),
        qUtf8Printable(filePath));
    // Released before the next step, since downloadImpl() overwrites m_currentHolder and the old
    // holder would then never be deleted.
    releaseCurrentHolder();
    handleAlreadyDownloadedFiles();
    // A file that arrived empty does not count as present on disk; it is done all the same, and
    // must not be fetched again and again.
    if (!m_pendingFiles.isEmpty() && m_pendingFiles.first() == m_currentFile
        && !NetWorkDownloadReplyHolder::isFileAlreadyDownloaded(m_currentFile.url, m_currentFile.dirPath)) {
        qWarning("resourcedownload:file arrived empty, counted as done:%s",
            qUtf8Printable(m_currentFile.toString()));
        m_pendingFiles.removeFirst();
    }
    downloadImpl();
}

void DownloadResourceMgr::slot_onFailure(int errorCode)
{
    if (isFromCurrentHolder())
        onFileFailed(errorCode);
}

// Shared by a failed transfer and one that could not start. m_pendingFiles and m_progress stay
// untouched, so the retry goes on from the same place.
void DownloadResourceMgr::onFileFailed(int errorCode)
{
    qInfo("resourcedownload:download_onFailure, errorCode:%d", errorCode);
    releaseCurrentHolder();
    m_retryTimer.start(); // before the report, so that a listener's abort() cancels it
    emit signal_onFailure(m_resourceId, errorCode);
}

void DownloadResourceMgr::slot_timer_retry_download_resource()
{
    qInfo("resourcedownload:slot_timer_retry_download_resource");
    downloadImpl();
}

void DownloadResourceMgr::slot_downloadProgress(double percent, qlonglong, qlonglong)
{
    if (!isFromCurrentHolder())
        return;
    qInfo("resourcedownload:slot_downloadProgress, percent:%f", percent);
    // Can happen when updateResource() sets an empty list during a transfer; the division below
    // needs a count above zero.
    if (m_totalCount == 0) {
        qCritical("resourcedownload:cnt is 0");
        return;
    }
    // Scales one file's percentage to its share of the task: with four files, one done (m_progress
    // 25) and the current one at 50, the share is 12.5, cut to 12, and 37 is reported.
    const double share = 1.0 / m_totalCount * percent;
    const int value = static_cast<int>(share) + m_progress;
    if (static_cast<int>(percent) == 100) {
        qInfo("resourcedownload:current file download 100%%");
        // Makes the finished file part of the base until the disk check replaces it. That check
        // also removes rounding loss: with three files the last share gives 66 + 33 = 99, the
        // recount 100.
        m_progress = value;
    }
    qInfo("resourcedownload:progress:%d", value);
    emit signal_downloadProgress(m_resourceId, value);
}

void DownloadResourceMgr::abort()
{
    qInfo("abort");
    // Without a transfer or a retry wait there is nothing to stop. Reports still queued for a task
    // that has already run out of files are left to go out.
    if (!m_currentHolder && !m_retryTimer.isActive())
        return;
    if (m_currentHolder)
        m_currentHolder->abort();
    releaseCurrentHolder();
    m_retryTimer.stop();
    // A task with an empty id is stopped all the same, but without signal_abort.
    if (m_resourceId.isEmpty())
        return;
    qInfo("resourcedownload:abort download resourceid:%s", qUtf8Printable(m_resourceId));
    // Reports of the aborted task that have not gone out yet are dropped.
    const QString aborted = m_resourceId;
    // Runs backwards so that removing an entry does not shift those still to be checked. The
    // timers of removed entries still fire and return on an empty queue.
    for (int i = m_progressReports.size() - 1; i >= 0; --i) {
        if (m_progressReports.at(i).first == aborted)
            m_progressReports.removeAt(i);
    }
    // Cleared before the signal, so that a listener sees no current task and can start a new one
    // whose id is not wiped afterwards.
    m_resourceId.clear();
    emit signal_abort(aborted);
}
