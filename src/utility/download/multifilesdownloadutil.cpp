/*
 * Downloads a list as a chain: download stores it, downloadImpl starts the first entry, and each
 * success removes that entry and calls downloadImpl again until the list is empty. The signals of
 * a handle reach the slot methods only while m_holder still points to it. m_progress sums the
 * shares of the finished files.
 */
#include "utility/download/multifilesdownloadutil.h"

#include "mgr/http/httpmgr.h"
#include "mgr/http/networkdownloadreplyholder.h"

#include <QtDebug>

MultiFilesDownloadUtil::MultiFilesDownloadUtil(QObject* parent)
    : QObject(parent)
{
}

void MultiFilesDownloadUtil::download(const QVector<DownloadFileInfo>& files)
{
    qInfo("download files:%s", qUtf8Printable(DownloadFileInfo::toString(files)));
    m_files = files;
    // The original length is kept apart because m_files shrinks with each success, while the share
    // of one file must stay the same.
    m_count = files.size();
    m_progress = 0;
    qInfo("cnt:%d", m_count);
    downloadImpl();
}

void MultiFilesDownloadUtil::downloadImpl()
{
    qInfo("downloadImpl");
    if (m_files.isEmpty()) {
        qInfo("no files left, emit signal_onSuccess");
        emit signal_onSuccess();
        return;
    }
    const DownloadFileInfo& first = m_files.first();
    NetWorkDownloadReplyHolder* holder = HttpMgr::instance()->download(this, first.url, first.dirPath);
    m_holder = holder;
    if (!holder) {
        qCritical("download of %s could not start", qUtf8Printable(first.toString()));
        // A download that cannot start takes the same way out as one that fails later. The code is
        // negative here: UnknownNetworkError is 99, so listeners get -99, for the first file even
        // before download returns.
        slot_onFailure(-static_cast<int>(QNetworkReply::UnknownNetworkError));
        return;
    }
    // Reports of a handle that is no longer the current one (a new sequence was started) are
    // ignored.
    connect(holder, &NetWorkDownloadReplyHolder::signal_downloadProgress, this,
        [this, holder](double percent, qlonglong received, qlonglong total) {
            if (holder == m_holder)
                slot_downloadProgress(percent, received, total);
        });
    connect(
        holder, &NetWorkDownloadReplyHolder::signal_onSuccess, this, [this, holder](const QString& filePath) {
            if (holder == m_holder)
                slot_onSuccess(filePath);
        });
    connect(holder, &NetWorkDownloadReplyHolder::signal_onFailure, this, [this, holder](int errorCode) {
        if (holder == m_holder)
            slot_onFailure(errorCode);
    });
}

void MultiFilesDownloadUtil::slot_downloadProgress(double percent, qlonglong, qlonglong)
{
    qInfo("slot_downloadProgress, percent:%f", percent);
    if (m_count == 0) {
        qCritical("cnt is 0");
        return;
    }
    const int base = m_progress;
    // Each file counts for an equal part, whatever its size, rounded down. With three files, 50
    // percent of the first gives 16 and 100 percent gives 33; the finished shares then add up to
    // 33, 66 and 99.
    const int share = static_cast<int>(1.0 / m_count * percent);
    if (static_cast<int>(percent) == 100) {
        qInfo("current file download 100%%");
        m_progress = base + share;
    }
    emit signal_downloadProgress(static_cast<double>(base + share));
    qInfo("progress:%d", base + share);
}

void MultiFilesDownloadUtil::slot_onSuccess(const QString&)
{
    if (!m_files.isEmpty()) {
        qInfo("remove first item after download successful");
        // Must come before downloadImpl, which would otherwise start the same file again.
        m_files.removeFirst();
    }
    downloadImpl();
}

void MultiFilesDownloadUtil::slot_onFailure(int errorCode)
{
    qInfo("download_onFailure， errorCode:%d", errorCode);
    // Cleared before the signal: later reports of the failed handle are dropped, and a listener
    // that calls download from its slot keeps the new handle it has just started.
    m_holder = nullptr;
    emit signal_onFailure(errorCode);
}
