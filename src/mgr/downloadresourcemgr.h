#pragma once

#include "mgr/singleton.h"
#include "mgr/singletonmgrbase.h"
#include "utility/download/downloadfileinfo.h"

#include <QPair>
#include <QPointer>
#include <QQueue>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVector>

class NetWorkDownloadReplyHolder;

// Fetches the resource files of a lesson (courseware, teaching audio and video) into their
// download folders, one task at a time: files already on disk are skipped, the others downloaded
// one after another, a failed file is tried again after five seconds for as long as the task
// lives; an entry with a blank address is left out of the task (logged). Progress is one
// percentage over all files of the task. Every signal carries the task id
// so that listeners can ignore other tasks. GUI thread only.
class DownloadResourceMgr : public SingletonMgrBase
{
    Q_OBJECT
public:
    static DownloadResourceMgr* instance() { return Singleton<DownloadResourceMgr>::instance(); }
    ~DownloadResourceMgr() override;

    void init() override;

    // Starts a task, replacing (aborting) any running one.
    void download(const QString& resourceId, const QVector<DownloadFileInfo>& files);
    // Replaces the task's id and list without stopping the running download.
    void updateResource(const QString& resourceId, const QVector<DownloadFileInfo>& files);
    // Stops the running task (also one waiting to retry); signal_abort when it had an id.
    void abort();
    // The percentage of files already on disk; their URLs are put into downloadedUrls. 100 for an
    // empty list.
    int calculateDownloadProgress(
        const QString& resourceId, const QVector<DownloadFileInfo>& files, QSet<QString>& downloadedUrls);
    // The current task's id; empty when none runs.
    QString getResourceId() const;

    static constexpr int kRetryDelayMs = 5000;

signals:
    void signal_onSuccess(QString resourceId);
    void signal_onFailure(QString resourceId, int errorCode);
    void signal_downloadProgress(QString resourceId, double percent);
    void signal_abort(QString resourceId);

public slots:
    void slot_onSuccess(QString filePath);
    void slot_onFailure(int errorCode);
    void slot_downloadProgress(double percent, qlonglong bytesReceived, qlonglong bytesTotal);
    void slot_timer_emit_already_downloaded_progress();
    void slot_timer_emit_success();
    void slot_timer_retry_download_resource();

private:
    friend class Singleton<DownloadResourceMgr>;
    DownloadResourceMgr();

    void handleAlreadyDownloadedFiles();
    void downloadImpl();
    void onFileFailed(int errorCode);
    bool isFromCurrentHolder() const;
    void releaseCurrentHolder();

    QString m_resourceId;
    DownloadFileInfo m_currentFile;
    QVector<DownloadFileInfo> m_pendingFiles;
    QVector<DownloadFileInfo> m_allFiles;
    QPointer<NetWorkDownloadReplyHolder> m_currentHolder;
    int m_progress = 0;
    int m_totalCount = 0;
    QTimer m_retryTimer;
    // Reports deferred to the next pass of the event loop, each with the task id it belongs to.
    QQueue<QPair<QString, int>> m_progressReports;
    QQueue<QString> m_successReports;
};
