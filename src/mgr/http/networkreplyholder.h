#pragma once

#include <QByteArray>
#include <QEvent>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>

// The action-log name of a failed request: the URL split at every "/" (empty pieces kept); with two
// or more pieces the second-to-last piece, "_" and the last piece, else the whole URL; then
// "_failure". Secret query values are masked first. ".../PcClass/classInfo" gives
// "PcClass_classInfo_failure".
QString getFailureActionName(const QString& url);

// The handle of one raw HTTP transfer. It gathers the body and turns the transfer's reports into a
// fixed order of signals:
//   success: signal_onStart, signal_onSuccess(body), signal_onFinish
//   failure: signal_onStart, signal_onFailure(negated network error code), signal_onFinish
//   time-out: signal_onStart, signal_onFailure(-4), later signal_onAbort (no signal_onFinish)
//   abort: later signal_onAbort only (signal_onStart first if it was already delivered)
// Every transfer is bounded (HttpLimits): a body larger than http/max_reply_bytes ends as a
// failure with ERROR_REPLY_TOO_LARGE, and a transfer on which nothing moves for
// http/stall_timeout_ms ends as a failure with -4 (both: start, failure, finish; the transfer is
// ended at once).
// Nothing is emitted during the call that creates the handle: the start is a posted event, so the
// creator always connects in time. The handle owns its transfer; deleting the handle ends the
// transfer silently. It has no parent: an EntityNetworkReplyHolder or the direct caller owns it.
class NetWorkReplyHolder : public QObject
{
    Q_OBJECT
public:
    enum EventType
    {
        EVENT_TYPE_ON_START = QEvent::User + 1, // 1001
        EVENT_TYPE_ON_ABORT = QEvent::User + 2, // 1002
        EVENT_TYPE_ON_FAILURE = QEvent::User + 3, // 1003: a request that never got a transfer
    };

    // Failure code beside the negated network error codes.
    enum ErrorCode
    {
        ERROR_REPLY_TOO_LARGE = -997, // the body grew past http/max_reply_bytes
    };

    // Made by HttpMgr right after it issued the request. url is the request URL as the caller gave
    // it (without added parameters). A time-out of 0 or less means none.
    NetWorkReplyHolder(QNetworkReply* reply, const QString& url, int timeoutMilliseconds);
    ~NetWorkReplyHolder() override;

    // A handle for a request that could not be issued at all (the toolkit made no transfer, or an
    // upload file could not be opened). It reports signal_onStart, signal_onFailure(errorCode) and
    // signal_onFinish through the event queue, like any failed transfer.
    static NetWorkReplyHolder* createFailed(const QString& url, int errorCode);

    // Every caller passes true: aborts the handle. Afterwards only one signal_onAbort follows.
    void setShouldAbort(bool shouldAbort);
    QString getUrl() const;
    // True once the handle was aborted (or timed out): it will only emit signal_onAbort.
    bool isAborted() const;

    // Marks the reply as a credential as a whole (login, class information, key renewal, fast-login
    // token): its text is never logged. Replies of such URLs are hidden without being marked.
    void setResponseCarriesCredentials(bool carriesCredentials);
    bool responseCarriesCredentials() const;

    // Logs the status and the raw response headers of a transfer, cookie and authorization values
    // and secret query values of a Location masked. `owner`
    // only names the handle in the log line.
    static void dumpHttpHeader(const QObject* owner, QNetworkReply* reply);

signals:
    void signal_onStart();
    void signal_onFinish();
    void signal_onAbort();
    void signal_onSuccess(QString response);
    void signal_onFailure(int errorCode);
    void signal_downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);

public slots:
    void slot_readyRead();
    void slot_finished();
    void slot_error(QNetworkReply::NetworkError code);
    void slot_downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void slot_reply_timeout();
    void slot_reply_stalled();
    void slot_replyMetaDataChanged();
    void slot_sslErrors(QList<QSslError> errors);

protected:
    void customEvent(QEvent* event) override;

private:
    NetWorkReplyHolder(const QString& url, int errorCode);
    void emitOnStartSignal();
    void savePhpSessionId();
    void reportFailure(int negatedCode);
    // Ends the transfer at once, silently, and reports the failure.
    void failTransfer(int negatedCode);
    bool exceedsLimit(qint64 moreBytes) const;

    QPointer<QNetworkReply> m_reply;
    QString m_url;
    QByteArray m_buffer;
    bool m_errorHandled = false;
    bool m_shouldAbort = false;
    bool m_started = false;
    bool m_credentialReply = false;
    int m_presetFailureCode = 0;
    qint64 m_maxBytes = 0;
};
