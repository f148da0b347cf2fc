#pragma once

#include "utility/download/downloadfileinfo.h"

#include <QObject>
#include <QPointer>
#include <QVector>

class NetWorkDownloadReplyHolder;

// Downloads a short list of files strictly one after another and reports one overall progress;
// stops at the first failure (no retry: the caller decides). A file already on disk succeeds
// without progress reports, so the overall percentage may end below 100 before signal_onSuccess.
// Runs once; the finished handles stay its children.
class MultiFilesDownloadUtil : public QObject
{
    Q_OBJECT
public:
    explicit MultiFilesDownloadUtil(QObject* parent);

    // Starts the sequence; an empty list emits signal_onSuccess before this returns.
    void download(const QVector<DownloadFileInfo>& files);

signals:
    void signal_onSuccess();
    void signal_onFailure(int errorCode);
    void signal_downloadProgress(double percent);

private:
    void downloadImpl();
    void slot_downloadProgress(double percent, qlonglong bytesReceived, qlonglong bytesTotal);
    void slot_onSuccess(const QString& filePath);
    void slot_onFailure(int errorCode);

    QVector<DownloadFileInfo> m_files; // not yet downloaded; the first is the current one
    QPointer<NetWorkDownloadReplyHolder> m_holder;
    int m_progress = 0;
    int m_count = 0;
};
