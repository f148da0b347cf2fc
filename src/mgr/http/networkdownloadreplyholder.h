#pragma once

#include <QEvent>
#include <QFile>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>

// The handle of one file download into a folder. The body is streamed into a temporary file
// (final path + ".mirelo" + a braced UUID), checked against an announced Content-Length and only
// then moved to its final name, MD5 of the URL + "_pelko" plus a plain suffix (PathUtil::
// getDownloadFileName). Signals, never during the call that made the handle:
//   signal_onStart, then at most one of signal_onSuccess(final path) / signal_onFailure(code),
//   then signal_onFinish once; signal_downloadProgress only between start and the end.
// A file already in the folder is reported as start, success, finish without any transfer. After
// abort() nothing is emitted but one later signal_abort (none when there was no transfer).
// The temporary file is removed after every failure and abort; nothing half-written is ever left
// under the final name. Memory stays flat whatever the file's size (the toolkit holds at most
// HttpLimits::kReadBufferBytes of it); a file larger than http/max_download_bytes (announced or
// received) fails with ERROR_TOO_LARGE, a write that fails (a full disk) with ERROR_FILE, and a
// transfer on which nothing moves for http/stall_timeout_ms with -4; each ends the transfer at once.
class NetWorkDownloadReplyHolder : public QObject
{
    Q_OBJECT
public:
    enum EventType
    {
        EVENT_TYPE_ON_START = QEvent::User + 1, // 1001
        EVENT_TYPE_ON_ALREADY_EXISTS = QEvent::User + 2, // 1002
        EVENT_TYPE_ON_ABORT = QEvent::User + 3, // 1003
        EVENT_TYPE_ON_FAILURE = QEvent::User + 4, // 1004: a download that never got a transfer
    };

    // Failure codes beside the negated network error codes.
    enum ErrorCode
    {
        ERROR_TOO_LARGE = -997, // the file is larger than http/max_download_bytes (or setMaxBytes)
        ERROR_SIZE_MISMATCH = -998, // the file's size differs from the announced Content-Length
        ERROR_FILE = -999, // the temporary file could not be written or moved to its final name
    };

    // Made by HttpMgr::download. reply is null when the file is already present; a null reply for
    // a file that is not present is reported as a failure.
    NetWorkDownloadReplyHolder(
        QObject* parent, const QString& url, const QString& dirPath, QNetworkReply* reply);
    ~NetWorkDownloadReplyHolder() override;

    // A handle for a download that could not be issued: start, signal_onFailure(errorCode), finish.
    static NetWorkDownloadReplyHolder* createFailed(
        QObject* parent, const QString& url, const QString& dirPath, int errorCode);

    // True when the final file of url exists in dir and is not empty.
    static bool isFileAlreadyDownloaded(const QString& url, const QString& dir);
    // The path under which the download of url into dir is kept.
    static QString getFinalFilePath(const QString& url, const QString& dir);

    // Stops the download silently and removes its temporary file.
    void abort();
    // A tighter bound for this file than http/max_download_bytes (a picture, say); called right
    // after the handle was made, before any of the body arrived. 0 or less keeps the bound.
    void setMaxBytes(qint64 maxBytes);
    qint64 maxBytes() const { return m_maxBytes; }

    QString getUrl() const;
    QString getDirPath() const;

signals:
    void signal_onStart();
    void signal_onFinish();
    void signal_onSuccess(QString filePath);
    void signal_onFailure(int errorCode);
    void signal_downloadProgress(double percent, qlonglong bytesReceived, qlonglong bytesTotal);
    void signal_abort();

public slots:
    void slot_readyRead();
    void slot_finished();
    void slot_error(QNetworkReply::NetworkError code);
    void slot_downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void slot_replyMetaDataChanged();
    void slot_sslErrors(QList<QSslError> errors);
    void slot_stalled();

protected:
    void customEvent(QEvent* event) override;

private:
    void initDownloadFile();
    bool emitOnStartSignal(); // false when a receiver deleted or aborted the handle meanwhile
    qint64 readContentLength() const;
    int writeAvailable(); // 0, or the failure code
    void failTransfer(int errorCode); // ends the transfer at once and reports the failure
    QString mvTempFileFinal();
    void handleDownloadFailure(int errorCode);
    void deleteErrorFile();
    void onFinished();
    void releaseTransfer(bool abortNow);
    void postEvent(EventType type);
    QString self() const;

    QString m_url;
    QString m_dirPath;
    QPointer<QNetworkReply> m_transfer;
    bool m_errorHandled = false;
    QFile m_file;
    QString m_filePath;
    QString m_tempFilePath;
    bool m_shouldAbort = false;
    bool m_started = false;
    bool m_ended = false; // signal_onFinish was emitted (or the end was reached silently)
    qint64 m_contentLength = -1; // -1: no length announced
    qint64 m_written = 0; // body bytes written to the temporary file
    qint64 m_maxBytes = 0;
    int m_presetFailureCode = 0;
};
