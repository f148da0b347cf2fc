/*
 * Streams one download into a temporary file next to its target and renames it at the end, so a
 * partial body does not sit under the final name. Results already known during construction are
 * posted as events to the handle itself and reach the receiver from the event loop; later ones
 * come from the transfer's signals. The flags m_errorHandled, m_ended and m_shouldAbort are shared
 * by these paths and keep a second result from being reported. A receiver may delete the handle
 * inside a signal, so code that continues after an emit first checks a QPointer.
 */
#include "mgr/http/networkdownloadreplyholder.h"

#include "mgr/actionlog.h"
#include "mgr/http/httplimits.h"
#include "mgr/http/httplogmask.h"
#include "mgr/http/networkreplyholder.h"
#include "mgr/http/networkreplytimeout.h"
#include "utility/pathutil.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QUuid>
#include <QtDebug>
#include <cerrno>

namespace {
// Stands between the final path and a UUID in the temporary name. mvTempFileFinal() cuts the name
// at this marker to get the final path back, so both places must use the same text.
const QLatin1String kTempMarker(".mirelo");
}

NetWorkDownloadReplyHolder::NetWorkDownloadReplyHolder(
    QObject* parent, const QString& url, const QString& dirPath, QNetworkReply* reply)
    : QObject(parent)
    , m_url(url)
    , m_dirPath(dirPath)
    , m_transfer(reply)
{
    qInfo("this:%s, ctor url:%s, dirPath:%s", qUtf8Printable(self()),
        qUtf8Printable(HttpLogMask::maskUrl(url)), qUtf8Printable(dirPath));
    // Posted before initDownloadFile() can post a result. Events of equal priority arrive in
    // posting order, so the start is seen first.
    postEvent(EVENT_TYPE_ON_START);
    // The reply is null when the file is already there or the request was refused; the outcome
    // then comes from initDownloadFile().
    if (reply) {
        connect(reply, &QNetworkReply::readyRead, this, &NetWorkDownloadReplyHolder::slot_readyRead);
        connect(reply, &QNetworkReply::finished, this, &NetWorkDownloadReplyHolder::slot_finished);
        connect(reply, &QNetworkReply::errorOccurred, this, &NetWorkDownloadReplyHolder::slot_error);
        connect(reply, &QNetworkReply::downloadProgress, this,
            &NetWorkDownloadReplyHolder::slot_downloadProgress);
        connect(reply, &QNetworkReply::metaDataChanged, this,
            &NetWorkDownloadReplyHolder::slot_replyMetaDataChanged);
        connect(reply, &QNetworkReply::sslErrors, this, &NetWorkDownloadReplyHolder::slot_sslErrors);
        // The body goes to the file as it comes; the toolkit holds no more than this unread.
        reply->setReadBufferSize(HttpLimits::kReadBufferBytes);
        auto* stall = new NetworkReplyStallTimeout(reply, HttpLimits::stallTimeoutMs());
        connect(stall, &NetworkReplyStallTimeout::stalled, this, &NetWorkDownloadReplyHolder::slot_stalled);
    }
    m_maxBytes = HttpLimits::maxDownloadBytes();
    initDownloadFile();
}

// Zero and negative values leave the limit from HttpLimits in force. Data is checked as it
// arrives, so call this right after construction, before the event loop delivers any of the body.
void NetWorkDownloadReplyHolder::setMaxBytes(qint64 maxBytes)
{
    if (maxBytes > 0)
        m_maxBytes = maxBytes;
}

// The constructor, given no transfer, has already posted the failure event with a default code.
// That event waits for the event loop, so the code can still be replaced here before it is read.
NetWorkDownloadReplyHolder* NetWorkDownloadReplyHolder::createFailed(
    QObject* parent, const QString& url, const QString& dirPath, int errorCode)
{
    auto* holder = new NetWorkDownloadReplyHolder(parent, url, dirPath, nullptr);
    if (holder->m_presetFailureCode != 0) // not already present: report this code, not the default
        holder->m_presetFailureCode = errorCode;
    return holder;
}

NetWorkDownloadReplyHolder::~NetWorkDownloadReplyHolder()
{
    qInfo("this:%s,network reply:NetWorkDownloadReplyHolder dies", qUtf8Printable(self()));
    if (m_transfer) {
        qInfo("this:%s,network reply:QNetworkReply dies", qUtf8Printable(self()));
        releaseTransfer(true);
    }
    // After a success the temporary path is still set, but the file was renamed and no longer
    // exists under it, so the finished download is left alone.
    if (!m_tempFilePath.isEmpty() && QFile::exists(m_tempFilePath))
        deleteErrorFile(); // the handle went away in the middle of a download
}

bool NetWorkDownloadReplyHolder::isFileAlreadyDownloaded(const QString& url, const QString& dir)
{
    const QString filePath = getFinalFilePath(url, dir);
    const QFileInfo info(filePath);
    if (!info.exists() || !info.isFile())
        return false;
    // An empty file counts as missing, so it is downloaded again and replaced.
    if (info.size() <= 0) {
        qCritical("filePath:%s, file size is 0", qUtf8Printable(filePath));
        return false;
    }
    return true;
}

// Depends on nothing but the address and the folder, so the check before a download and the
// download itself arrive at the same path.
QString NetWorkDownloadReplyHolder::getFinalFilePath(const QString& url, const QString& dir)
{
    return PathUtil::joinPath(dir, PathUtil::getDownloadFileName(url));
}

QString NetWorkDownloadReplyHolder::getUrl() const
{
    return m_url;
}

QString NetWorkDownloadReplyHolder::getDirPath() const
{
    return m_dirPath;
}

// Sorts the handle into one of four states: file present, no transfer, temporary file not
// writable, or ready to receive. The first three post their result and need nothing more from the
// network.
void NetWorkDownloadReplyHolder::initDownloadFile()
{
    qInfo("this:%s, initDownloadFile", qUtf8Printable(self()));
    m_filePath = getFinalFilePath(m_url, m_dirPath);
    qInfo("this:%s,download file path:%s", qUtf8Printable(self()), qUtf8Printable(m_filePath));
    // Checked here as well as in HttpMgr::download(), since a handle can be built with a running
    // transfer; that transfer is then ended unused.
    if (isFileAlreadyDownloaded(m_url, m_dirPath)) {
        qInfo("this:%s,file already exists", qUtf8Printable(self()));
        releaseTransfer(true);
        postEvent(EVENT_TYPE_ON_ALREADY_EXISTS);
        return;
    }
    if (!m_transfer) {
        qCritical("this:%s, no transfer for url:%s", qUtf8Printable(self()),
            qUtf8Printable(HttpLogMask::maskUrl(m_url)));
        m_presetFailureCode = -static_cast<int>(QNetworkReply::UnknownNetworkError);
        postEvent(EVENT_TYPE_ON_FAILURE);
        return;
    }
    PathUtil::ensureDir(m_dirPath);
    // The UUID gives two downloads of the same address separate temporary files, for example
    // a.pdf.mirelo{...} for a.pdf.
    m_tempFilePath = m_filePath + kTempMarker + QUuid::createUuid().toString();
    // During the transfer m_filePath names the temporary file; slot_finished() sets it to the
    // final path after the rename.
    m_filePath = m_tempFilePath;
    m_file.setFileName(m_tempFilePath);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCritical("this:%s,open download file failed:%s", qUtf8Printable(self()),
            qUtf8Printable(m_file.errorString()));
        // Nothing could be kept of the body: end now instead of transferring it for nothing.
        m_errorHandled = true;
        releaseTransfer(true);
        m_presetFailureCode = ERROR_FILE;
        postEvent(EVENT_TYPE_ON_FAILURE);
    }
}

// Delivers what postEvent() queued. abort() may be called between posting and delivery, which is
// why the start, success and failure cases look at m_shouldAbort again.
void NetWorkDownloadReplyHolder::customEvent(QEvent* event)
{
    switch (static_cast<int>(event->type())) {
    case EVENT_TYPE_ON_START:
        qInfo("this:%s,recv EVENT_TYPE_ON_START", qUtf8Printable(self()));
        if (m_shouldAbort) {
            qInfo("this:%s,shouldAbort is true, no need to emit signal", qUtf8Printable(self()));
            return;
        }
        // The start may already have been sent by a progress report or a result, and it must reach
        // the receiver once.
        if (!m_started)
            emitOnStartSignal();
        return;
    case EVENT_TYPE_ON_ALREADY_EXISTS: {
        qInfo("this:%s,recv EVENT_TYPE_ON_ALREADY_EXISTS", qUtf8Printable(self()));
        qInfo("this:%s,emit signal_onSuccess url:%s", qUtf8Printable(self()),
            qUtf8Printable(HttpLogMask::maskUrl(m_url)));
        m_file.close();
        if (m_shouldAbort) {
            qInfo("this:%s,shouldAbort is true, no need to emit signal", qUtf8Printable(self()));
            return;
        }
        QPointer<NetWorkDownloadReplyHolder> alive(this);
        emit signal_onSuccess(m_filePath);
        if (!alive || m_shouldAbort)
            return;
        qInfo("this:%s,emit signal_onFinish url:%s", qUtf8Printable(self()),
            qUtf8Printable(HttpLogMask::maskUrl(m_url)));
        // Set before the last signal, so a call to abort() from inside it finds the handle ended.
        // Nothing touches the object after the emit, as the receiver may have deleted it.
        m_ended = true;
        emit signal_onFinish();
        return;
    }
    // Not filtered by m_shouldAbort: the abort itself set that flag.
    case EVENT_TYPE_ON_ABORT:
        qInfo("this:%s,recv EVENT_TYPE_ON_ABORT", qUtf8Printable(self()));
        emit signal_abort();
        return;
    case EVENT_TYPE_ON_FAILURE:
        qInfo("this:%s,recv EVENT_TYPE_ON_FAILURE", qUtf8Printable(self()));
        if (m_shouldAbort)
            return;
        m_errorHandled = true;
        // The code was left by initDownloadFile() or replaced by createFailed().
        handleDownloadFailure(m_presetFailureCode);
        return;
    default:
        QObject::customEvent(event);
    }
}

// Returns whether the caller may go on emitting. On false the handle may be gone, so no member may
// be used without a separate check.
bool NetWorkDownloadReplyHolder::emitOnStartSignal()
{
    qInfo("this:%s,emitOnStartSignal", qUtf8Printable(self()));
    m_started = true;
    // A receiver may delete or abort the handle from inside any of its signals.
    QPointer<NetWorkDownloadReplyHolder> alive(this);
    emit signal_onStart();
    // The order matters: when the handle has been deleted, the && stops before m_shouldAbort is
    // read.
    return alive && !m_shouldAbort;
}

void NetWorkDownloadReplyHolder::slot_readyRead()
{
    if (!m_transfer || m_errorHandled || m_ended)
        return;
    if (const int error = writeAvailable())
        failTransfer(error);
}

// Moves whatever the transfer holds into the file and returns 0 or the error code to report. It
// neither emits nor ends the transfer, so slot_readyRead() and slot_finished() can each react in
// their own way.
int NetWorkDownloadReplyHolder::writeAvailable()
{
    const QByteArray data = m_transfer->readAll();
    qInfo("received data of size: %d", data.size());
    if (data.isEmpty())
        return 0;
    // Tested before writing, so the file does not grow past the limit, while reaching it exactly
    // is allowed. With a limit of 100 and 60 written, 40 more bytes pass and 41 are refused.
    if (m_written + data.size() > m_maxBytes) {
        qCritical("this:%s, the file is larger than %lld bytes", qUtf8Printable(self()), m_maxBytes);
        return ERROR_TOO_LARGE;
    }
    // Flushing hands the data to the system at once, so a full disk shows up with the chunk that
    // caused it and not at the end.
    if (m_file.write(data) != data.size() || !m_file.flush()) {
        qCritical("this:%s, write download file failed:%s", qUtf8Printable(self()),
            qUtf8Printable(m_file.errorString()));
        return ERROR_FILE;
    }
    m_written += data.size();
    return 0;
}

// The flag is set and the transfer detached before anything is reported, so ending it cannot start
// a second failure. The receiver may delete the handle during the last call, so callers return
// directly afterwards.
void NetWorkDownloadReplyHolder::failTransfer(int errorCode)
{
    m_errorHandled = true;
    releaseTransfer(true);
    handleDownloadFailure(errorCode);
}

void NetWorkDownloadReplyHolder::slot_stalled()
{
    qCritical(
        "this:%s, slot_stalled, url:%s", qUtf8Printable(self()), qUtf8Printable(HttpLogMask::maskUrl(m_url)));
    if (!m_transfer || m_errorHandled || m_ended || m_shouldAbort)
        return;
    // TimeoutError is 4, so a stall is reported as -4.
    failTransfer(-static_cast<int>(QNetworkReply::TimeoutError));
}

void NetWorkDownloadReplyHolder::slot_replyMetaDataChanged()
{
    qInfo("this:%s, slot_replyMetaDataChanged", qUtf8Printable(self()));
    if (!m_transfer)
        return;
    // This signal can come more than once for a transfer; the length is read anew each time, so
    // the latest headers count.
    m_contentLength = readContentLength();
    NetWorkReplyHolder::dumpHttpHeader(this, m_transfer);
    // A file announced larger than the limit is refused before any of it is read. (The body of an
    // error answer is not the file: its status ends the download.)
    const QVariant status = m_transfer->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool fileAnswer = !status.isValid() || (status.toInt() >= 200 && status.toInt() <= 299);
    // An unknown length is -1 and passes this test; writeAvailable() then enforces the limit while
    // the data comes in.
    if (fileAnswer && m_contentLength > m_maxBytes && !m_errorHandled && !m_ended) {
        qCritical("this:%s, announced length:%lld is larger than %lld bytes", qUtf8Printable(self()),
            m_contentLength, m_maxBytes);
        failTransfer(ERROR_TOO_LARGE);
    }
}

// Returns -1 for a length that is absent or unreadable, which switches off the size comparison in
// slot_finished(). Zero is a real length.
qint64 NetWorkDownloadReplyHolder::readContentLength() const
{
    qInfo("readContentLength");
    qInfo("this:%s, read contentLength", qUtf8Printable(self()));
    const QByteArray lengthValue = m_transfer->rawHeader("content-length");
    qInfo("this:%s, lengthValue:%s", qUtf8Printable(self()), lengthValue.constData());
    if (lengthValue.trimmed().isEmpty())
        return -1; // no length announced (a chunked body, or one that ends with the connection)
    // A length repeated in one header ("10, 10") is judged by its last value.
    bool ok = false;
    // "10, 12" gives 12, and text such as "abc" leaves ok false.
    const qint64 length = lengthValue.split(',').last().trimmed().toLongLong(&ok);
    if (!ok || length < 0) {
        qWarning("this:%s, unreadable content length, size not checked", qUtf8Printable(self()));
        return -1;
    }
    qInfo("this:%s, contentLength:%lld", qUtf8Printable(self()), length);
    return length;
}

void NetWorkDownloadReplyHolder::slot_downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    qDebug("this:%s,slot_downloadProgress bytesReceived:%lld, bytesTotal:%lld", qUtf8Printable(self()),
        bytesReceived, bytesTotal);
    if (m_ended || m_errorHandled || !m_transfer)
        return;
    const QVariant status = m_transfer->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        return; // the body of an error answer is not the file
    if (bytesReceived <= 0) {
        qCritical("wrong data size:this:%s,bytesReceived:%lld, bytesTotal:%lld", qUtf8Printable(self()),
            bytesReceived, bytesTotal);
        return;
    }
    // Qt passes -1 when it does not know the total. The length from the header is tried next, and
    // without that no progress is reported, since a percentage needs a total.
    if (bytesTotal <= 0) {
        qCritical("this:%s, bytesTotal:%lld <= 0", qUtf8Printable(self()), bytesTotal);
        bytesTotal = m_contentLength;
        if (bytesTotal <= 0)
            return;
    }
    if (m_shouldAbort) {
        qInfo("this:%s,shouldAbort is true, no need to emit signal", qUtf8Printable(self()));
        return;
    }
    // Makes the start come before the first progress, and stops if the receiver aborts or deletes
    // the handle in reaction to it.
    if (!m_started && !emitOnStartSignal())
        return;
    // The cast comes before the division, which would otherwise drop the fraction: 512 of 2048
    // bytes gives 25.0, not 0.
    emit signal_downloadProgress(
        static_cast<double>(bytesReceived) / bytesTotal * 100.0, bytesReceived, bytesTotal);
}

// Runs the closing checks in order: remaining data, HTTP status, size, rename. Success is emitted
// only when the file already has its final name.
void NetWorkDownloadReplyHolder::slot_finished()
{
    qInfo("this:%s,slot_finished", qUtf8Printable(self()));
    // Qt emits errorOccurred before finished, so a failed transfer has normally been reported by
    // slot_error() at this point.
    if (m_errorHandled) {
        qInfo("this:%s,already handled in error", qUtf8Printable(self()));
        return;
    }
    if (!m_transfer || m_ended || m_shouldAbort)
        return;
    // Picks up data that no readyRead has delivered yet; without it the tail of the file could be
    // missing.
    if (const int error = writeAvailable()) {
        m_errorHandled = true;
        releaseTransfer(false);
        handleDownloadFailure(error);
        return;
    }
    // Closed before the size is read by path and before the rename, which Windows refuses for an
    // open file.
    m_file.close();
    const qint64 fileSize = QFileInfo(m_tempFilePath).size();
    qInfo("this:%s, downloadFileSize:%lld", qUtf8Printable(self()), fileSize);

    // A final answer that is not a success (a redirect that was not followed, "no content") is
    // not the file.
    const QVariant status = m_transfer->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        qCritical("this:%s, http status:%d is not a file", qUtf8Printable(self()), status.toInt());
        // UnknownContentError is 299, so the receiver gets -299 whatever the actual status was.
        handleDownloadFailure(-static_cast<int>(QNetworkReply::UnknownContentError));
        return;
    }
    // Catches a body that was cut short or ran long: 900 bytes on disk against an announced 1000
    // fails. With -1 there is nothing to compare.
    if (m_contentLength >= 0 && fileSize != m_contentLength) {
        qCritical("this:%s, fileSize:%lld != contentLength:%lld, download not complete",
            qUtf8Printable(self()), fileSize, m_contentLength);
        handleDownloadFailure(ERROR_SIZE_MISMATCH);
        return;
    }
    const QString finalFilePath = mvTempFileFinal();
    if (finalFilePath.isEmpty()) {
        qCritical("this:%s, mvTempFileFinal failed", qUtf8Printable(self()));
        handleDownloadFailure(ERROR_FILE);
        return;
    }
    m_filePath = finalFilePath;
    qInfo("this:%s,signal_onSuccess, url:%s", qUtf8Printable(self()),
        qUtf8Printable(HttpLogMask::maskUrl(m_url)));
    QPointer<NetWorkDownloadReplyHolder> alive(this);
    // If the start still has to be sent and the receiver aborts in it, the success is withheld;
    // onFinished() then cleans up without a signal.
    if (m_started || emitOnStartSignal())
        emit signal_onSuccess(finalFilePath);
    if (alive)
        onFinished();
}

// Last step of both success and failure. m_ended lets the finish signal out once, and the emit
// stands last because the receiver may delete the handle in it.
void NetWorkDownloadReplyHolder::onFinished()
{
    qInfo("this:%s,onFinished", qUtf8Printable(self()));
    m_file.close();
    releaseTransfer(false);
    if (m_ended)
        return;
    m_ended = true;
    if (m_shouldAbort)
        return;
    qInfo("this:%s,signal_onFinish, url:%s", qUtf8Printable(self()),
        qUtf8Printable(HttpLogMask::maskUrl(m_url)));
    emit signal_onFinish();
}

// The partial file is removed before any signal, so a receiver that looks into the folder or
// starts again finds no leftover. It then gets start, if not yet sent, failure and finish, in that
// order.
void NetWorkDownloadReplyHolder::handleDownloadFailure(int errorCode)
{
    qInfo("handleDownloadFailure errorCode:%d", errorCode);
    deleteErrorFile();
    // An aborted handle ends quietly: the file is gone and neither failure nor finish is sent.
    if (m_shouldAbort) {
        m_ended = true;
        return;
    }
    QPointer<NetWorkDownloadReplyHolder> alive(this);
    if (m_started || emitOnStartSignal()) {
        qInfo("this:%s,signal_onFailure, url:%s", qUtf8Printable(self()),
            qUtf8Printable(HttpLogMask::maskUrl(m_url)));
        emit signal_onFailure(errorCode);
    }
    if (alive)
        onFinished();
}

// May run twice for one failure, first from slot_error() and then from handleDownloadFailure();
// the second time it finds no file. Closing comes first because Windows does not remove an open
// file.
void NetWorkDownloadReplyHolder::deleteErrorFile()
{
    qCritical("this:%s,deleteErrorFile", qUtf8Printable(self()));
    if (m_file.isOpen())
        m_file.close();
    if (!m_tempFilePath.isEmpty() && QFile::exists(m_tempFilePath) && !QFile::remove(m_tempFilePath))
        qCritical("this:%s, remove %s failed", qUtf8Printable(self()), qUtf8Printable(m_tempFilePath));
}

QString NetWorkDownloadReplyHolder::mvTempFileFinal()
{
    qInfo("this:%s,mvTempFileOfficial", qUtf8Printable(self()));
    // The last marker is the one added by initDownloadFile(), so a file name that contains the
    // same text itself is kept whole.
    const int marker = m_filePath.lastIndexOf(kTempMarker);
    if (marker < 0) {
        qCritical("error");
        return QString();
    }
    const QString finalFilePath = m_filePath.left(marker);
    qInfo("this:%s,final filePath:%s", qUtf8Printable(self()), qUtf8Printable(finalFilePath));
    // QFile::rename() does not overwrite. A file can be here because it was empty, or because
    // another download of the same address finished first.
    if (QFile::exists(finalFilePath)) {
        qCritical("this:%s, finalFilePath:%s exists, delete it", qUtf8Printable(self()),
            qUtf8Printable(finalFilePath));
        if (!QFile::remove(finalFilePath))
            qCritical("this:%s, remove finalFilePath failed:lastError:%d", qUtf8Printable(self()), errno);
    }
    m_file.close();
    if (!QFile::rename(m_filePath, finalFilePath)) {
        qCritical("this:%s, rename finalFilePath failed:lastError:%d", qUtf8Printable(self()), errno);
        // The empty string tells slot_finished() to report ERROR_FILE, and the temporary file is
        // then deleted on the failure path.
        return QString();
    }
    return finalFilePath;
}

void NetWorkDownloadReplyHolder::slot_error(QNetworkReply::NetworkError code)
{
    qCritical("this:%s,slot_error, code:%d", qUtf8Printable(self()), static_cast<int>(code));
    if (m_errorHandled || m_ended)
        return;
    // Set first, so the finished signal that follows an error returns early in slot_finished().
    m_errorHandled = true;
    deleteErrorFile();
    if (m_shouldAbort) {
        qInfo("this:%s,shouldAbort is true, no need to emit signal", qUtf8Printable(self()));
        return;
    }
    // Codes are negated for the receiver: ContentNotFoundError (203) arrives as -203.
    handleDownloadFailure(-static_cast<int>(code));
}

// Records the errors and does not call ignoreSslErrors(), so Qt fails the connection and
// slot_error() reports it.
void NetWorkDownloadReplyHolder::slot_sslErrors(QList<QSslError> errors)
{
    qCritical("this:%s, slot_sslErrors", qUtf8Printable(self()));
    for (const QSslError& error : qAsConst(errors)) {
        qCritical("ssl error:%d, errorString:%s", static_cast<int>(error.error()),
            qUtf8Printable(error.errorString()));
        ActionLog::instance()->ErrorInfo(QStringLiteral("download_ssl_error"),
            QStringLiteral("{code:%1, string:%2}")
                .arg(static_cast<int>(error.error()))
                .arg(error.errorString()));
    }
}

// Ends the transfer and removes the partial file at once; a second call does nothing.
void NetWorkDownloadReplyHolder::abort()
{
    qInfo("this:%s,abort", qUtf8Printable(self()));
    if (m_shouldAbort)
        return;
    m_shouldAbort = true;
    // Nothing is running, so no abort signal is posted. Setting the flag is enough to silence a
    // start, success or failure event still in the queue.
    if (!m_transfer) {
        if (!m_ended)
            deleteErrorFile();
        return;
    }
    releaseTransfer(true);
    qInfo("this:%s,after real abort, network reply:QNetworkReply dies", qUtf8Printable(self()));
    deleteErrorFile();
    // Posted instead of emitted, so the receiver is not called back from within its own call to
    // abort().
    postEvent(EVENT_TYPE_ON_ABORT);
}

// Gives up the transfer for good. The member is cleared before anything else, so code reached from
// here already sees a handle without a transfer.
void NetWorkDownloadReplyHolder::releaseTransfer(bool abortNow)
{
    QNetworkReply* transfer = m_transfer.data();
    m_transfer = nullptr;
    if (!transfer)
        return;
    // Disconnected first: ending the transfer from here reports nothing back to this handle. A
    // transfer that is not aborted now ends when it is deleted.
    disconnect(transfer, nullptr, this, nullptr);
    if (abortNow && transfer->isRunning())
        transfer->abort();
    // Deferred, because this often runs inside a slot called by the reply itself, which must
    // outlive its own signal.
    transfer->deleteLater();
}

// Qt takes ownership of the event and drops those still queued when the handle is deleted, so none
// reaches a dead object.
void NetWorkDownloadReplyHolder::postEvent(EventType type)
{
    QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(type)));
}

// The object's address in hexadecimal, which ties together the log lines of one handle when
// several downloads run at once.
QString NetWorkDownloadReplyHolder::self() const
{
    return QString::number(reinterpret_cast<quintptr>(this), 16);
}
