/*
 * Turns one network transfer into a few signals: start, then success with the whole body as text
 * or a failure code, then finish. The constructor posts the start as an event, the transfer's own
 * signals drive the slots, and network errors, oversized bodies and stalls end in reportFailure().
 * Two flags keep the reports apart: m_errorHandled marks a failure as taken, so the finished
 * signal behind it is ignored, and m_shouldAbort holds back start, success and finish. The overall
 * timeout goes through setShouldAbort() instead.
 */
#include "mgr/http/networkreplyholder.h"

#include "mgr/actionlog.h"
#include "mgr/http/httplimits.h"
#include "mgr/http/httplogmask.h"
#include "mgr/http/httpmgr.h"
#include "mgr/http/networkreplytimeout.h"

#include <QCoreApplication>
#include <QNetworkRequest>
#include <QStringList>
#include <QtDebug>

namespace {

// Hexadecimal without a prefix, so address 4096 gives "1000"; it ties together the log lines of
// one handle.
QString pointerText(const void* pointer)
{
    return QString::number(reinterpret_cast<quintptr>(pointer), 16);
}

} // namespace

QString getFailureActionName(const QString& url)
{
    // The name is built from the last two pieces of the masked URL: one ending in "/api/login"
    // gives "api_login_failure". Text without any slash yields a single piece and is used whole.
    const QStringList pieces = HttpLogMask::maskUrl(url).split(QLatin1Char('/'));
    QString name;
    if (pieces.size() >= 2)
        name = pieces.at(pieces.size() - 2) + QLatin1Char('_') + pieces.last();
    else
        name = HttpLogMask::maskUrl(url);
    return name + QStringLiteral("_failure");
}

NetWorkReplyHolder::NetWorkReplyHolder(QNetworkReply* reply, const QString& url, int timeoutMilliseconds)
    : QObject(nullptr)
    , m_reply(reply)
    , m_url(url)
{
    // Posted rather than emitted, so that the caller can connect to the signals after the
    // constructor returns. Qt delivers events of equal priority in posting order, so the start
    // comes before a failure posted below.
    QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(EVENT_TYPE_ON_START)));
    if (!reply) {
        // No transfer to follow: report it as a failure rather than leave the caller waiting.
        qCritical("network reply:no transfer for url:%s", qUtf8Printable(HttpLogMask::maskUrl(url)));
        m_presetFailureCode = -static_cast<int>(QNetworkReply::UnknownNetworkError);
        QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(EVENT_TYPE_ON_FAILURE)));
        return;
    }
    connect(reply, &QNetworkReply::readyRead, this, &NetWorkReplyHolder::slot_readyRead);
    connect(reply, &QNetworkReply::finished, this, &NetWorkReplyHolder::slot_finished);
    connect(reply, &QNetworkReply::errorOccurred, this, &NetWorkReplyHolder::slot_error);
    connect(reply, &QNetworkReply::downloadProgress, this, &NetWorkReplyHolder::slot_downloadProgress);
    connect(reply, &QNetworkReply::metaDataChanged, this, &NetWorkReplyHolder::slot_replyMetaDataChanged);
    connect(reply, &QNetworkReply::sslErrors, this, &NetWorkReplyHolder::slot_sslErrors);
    // The toolkit keeps no more than this of the body unread; the buffer below is bounded too.
    reply->setReadBufferSize(HttpLimits::kReadBufferBytes);
    // The limit is read once here, so a later change of the setting does not touch a running
    // transfer.
    m_maxBytes = HttpLimits::maxReplyBytes();
    auto* stall = new NetworkReplyStallTimeout(reply, HttpLimits::stallTimeoutMs());
    connect(stall, &NetworkReplyStallTimeout::stalled, this, &NetWorkReplyHolder::slot_reply_stalled);
    // Zero or a negative value means no overall time limit; the stall watch above runs in either
    // case.
    if (timeoutMilliseconds > 0) {
        qInfo("timeout:init timeoutMilliseconds:%d", timeoutMilliseconds);
        auto* timeout = new NetworkReplyTimeout(reply, timeoutMilliseconds);
        connect(timeout, &NetworkReplyTimeout::timeout, this, &NetWorkReplyHolder::slot_reply_timeout);
    }
}

NetWorkReplyHolder::NetWorkReplyHolder(const QString& url, int errorCode)
    : QObject(nullptr)
    , m_url(url)
    , m_presetFailureCode(errorCode)
{
    QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(EVENT_TYPE_ON_START)));
    QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(EVENT_TYPE_ON_FAILURE)));
}

// The handle has no parent, so whoever receives it must see to its deletion.
NetWorkReplyHolder* NetWorkReplyHolder::createFailed(const QString& url, int errorCode)
{
    return new NetWorkReplyHolder(url, errorCode);
}

NetWorkReplyHolder::~NetWorkReplyHolder()
{
    qInfo("network reply:NetWorkReplyHolder dies");
    qInfo("abort:setShouldAbort:%d", 1);
    m_shouldAbort = true;
    if (m_reply) {
        // Ending the transfer here is silent: the handle is going away, nobody waits for a report.
        disconnect(m_reply, nullptr, this, nullptr);
        // abort() emits the transfer's signals at once, which is why the disconnect must come
        // first: the slots would otherwise run on an object being destroyed.
        m_reply->abort();
        qInfo("network reply:QNetworkReply dies");
        // Later, not here: the handle may be going away from inside one of the transfer's own
        // signals.
        m_reply->deleteLater();
    }
}

void NetWorkReplyHolder::setShouldAbort(bool shouldAbort)
{
    qInfo("abort:setShouldAbort:%d", shouldAbort ? 1 : 0);
    // Set before the transfer is aborted, because abort() calls slot_error() from inside this
    // call; seeing the flag, that slot only logs. Passing false just clears the flag and does not
    // revive a transfer already aborted.
    m_shouldAbort = shouldAbort;
    if (!shouldAbort)
        return;
    if (m_reply)
        m_reply->abort();
    // Posted, so signal_onAbort arrives after this call has returned and its receiver may delete
    // the handle.
    QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(EVENT_TYPE_ON_ABORT)));
}

QString NetWorkReplyHolder::getUrl() const
{
    return m_url;
}

void NetWorkReplyHolder::setResponseCarriesCredentials(bool carriesCredentials)
{
    m_credentialReply = carriesCredentials;
}

bool NetWorkReplyHolder::isAborted() const
{
    return m_shouldAbort;
}

bool NetWorkReplyHolder::responseCarriesCredentials() const
{
    // Either source is enough: the caller's mark or the URL itself. The answer only decides how
    // the response is masked in the log.
    return m_credentialReply || HttpLogMask::isCredentialReplyUrl(m_url);
}

void NetWorkReplyHolder::customEvent(QEvent* event)
{
    switch (static_cast<int>(event->type())) {
    case EVENT_TYPE_ON_START:
        qInfo("recv EVENT_TYPE_ON_START");
        if (m_shouldAbort) {
            qWarning("abort");
            return;
        }
        // reportFailure() may already have emitted the start when a transfer failed before this
        // event was delivered; the start must not be repeated.
        if (m_started)
            return;
        emitOnStartSignal();
        return;
    case EVENT_TYPE_ON_ABORT:
        qInfo("recv EVENT_TYPE_ON_ABORT");
        emit signal_onAbort();
        return;
    case EVENT_TYPE_ON_FAILURE:
        qInfo("recv EVENT_TYPE_ON_FAILURE");
        if (m_shouldAbort) {
            qWarning("abort");
            return;
        }
        m_errorHandled = true;
        reportFailure(m_presetFailureCode);
        return;
    default:
        QObject::customEvent(event);
    }
}

void NetWorkReplyHolder::emitOnStartSignal()
{
    qInfo("emitOnStartSignal");
    // Set before emitting, so code reached from a receiver already sees the handle as started.
    m_started = true;
    emit signal_onStart();
}

bool NetWorkReplyHolder::exceedsLimit(qint64 moreBytes) const
{
    // Counts what is buffered plus what would be added. With a limit of 100 and 60 bytes held, 40
    // more pass and 41 are refused.
    if (m_buffer.size() + moreBytes <= m_maxBytes)
        return false;
    qCritical("network reply:the reply of url:%s is larger than %lld bytes, ended",
        qUtf8Printable(HttpLogMask::maskUrl(m_url)), m_maxBytes);
    return true;
}

void NetWorkReplyHolder::slot_readyRead()
{
    if (!m_reply || m_errorHandled)
        return;
    // Checked before reading, so the buffer does not grow past the limit even for a moment.
    if (exceedsLimit(m_reply->bytesAvailable())) {
        failTransfer(ERROR_REPLY_TOO_LARGE);
        return;
    }
    m_buffer.append(m_reply->readAll());
}

void NetWorkReplyHolder::slot_finished()
{
    // Qt emits finished after an error as well, so a failure already reported stops here and does
    // not also become a success.
    if (m_errorHandled) {
        qInfo("already handled in error");
        return;
    }
    if (m_shouldAbort) {
        qWarning("abort");
        return;
    }
    if (m_reply) {
        if (exceedsLimit(m_reply->bytesAvailable())) {
            failTransfer(ERROR_REPLY_TOO_LARGE);
            return;
        }
        // Picks up whatever arrived since the last readyRead.
        m_buffer.append(m_reply->readAll());
    }
    savePhpSessionId();
    // Decoded only once the body is complete, since a UTF-8 character may be split between two
    // chunks.
    const QString response = QString::fromUtf8(m_buffer);
    qInfo("signal_onSuccess, url:%s, response:%s", qUtf8Printable(HttpLogMask::maskUrl(m_url)),
        qUtf8Printable(HttpLogMask::maskResponseText(response, responseCarriesCredentials())));
    // A receiver may delete or abort the handle from inside any of its signals.
    const QPointer<NetWorkReplyHolder> self(this);
    emit signal_onSuccess(response);
    if (!self || m_shouldAbort)
        return;
    qInfo("signal_onFinish");
    emit signal_onFinish();
}

void NetWorkReplyHolder::slot_error(QNetworkReply::NetworkError code)
{
    qCritical("slot_error, code:%d", static_cast<int>(code));
    // Set even when aborted, so the finished signal that follows returns at its first check.
    m_errorHandled = true;
    if (m_shouldAbort) {
        qWarning("abort");
        ActionLog::instance()->ErrorInfo(getFailureActionName(m_url), QStringLiteral("{abort:true}"));
        return;
    }
    // Failure codes are negated Qt codes: HostNotFoundError, 3, is reported as -3.
    reportFailure(-static_cast<int>(code));
}

// The common end of failures: start if it is still owed, then the failure, then finish. After each
// signal the guard is checked again, because a receiver may have deleted the handle, and touching
// a member then would be a use of freed memory.
void NetWorkReplyHolder::reportFailure(int negatedCode)
{
    const QPointer<NetWorkReplyHolder> self(this);
    if (!m_started) {
        emitOnStartSignal();
        if (!self || m_shouldAbort)
            return;
    }
    qInfo("signal_onFailure");
    ActionLog::instance()->ErrorInfo(
        getFailureActionName(m_url), QStringLiteral("{errorCode:%1}").arg(negatedCode));
    emit signal_onFailure(negatedCode);
    if (!self || m_shouldAbort)
        return;
    qInfo("signal_onFinish");
    emit signal_onFinish();
}

void NetWorkReplyHolder::failTransfer(int negatedCode)
{
    // Lets only the first cause through: a stall after a size failure, or after an abort, reports
    // nothing more.
    if (m_errorHandled || m_shouldAbort)
        return;
    m_errorHandled = true;
    m_buffer.clear();
    // clear() empties the buffer and squeeze() makes sure no spare capacity stays allocated while
    // the handle lives on.
    m_buffer.squeeze();
    if (m_reply) {
        // Its cancellation is not a report of its own: this failure is the one.
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
    }
    reportFailure(negatedCode);
}

void NetWorkReplyHolder::slot_downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    // Qt passes -1 when the total size is unknown; no progress is emitted then.
    if (bytesTotal == -1)
        return;
    if (m_shouldAbort) {
        qWarning("abort");
        return;
    }
    emit signal_downloadProgress(bytesReceived, bytesTotal);
}

void NetWorkReplyHolder::slot_reply_timeout()
{
    qCritical("timeout:slot_reply_timeout, abort, emit failure");
    if (m_shouldAbort)
        return;
    if (!m_started) {
        const QPointer<NetWorkReplyHolder> self(this);
        emitOnStartSignal();
        if (!self || m_shouldAbort)
            return;
    }
    // Aborting first makes the cancellation's own error pass through slot_error() as a log entry
    // only, so receivers get the single timeout code, -4, emitted below. signal_onFinish is not
    // emitted on this path; the posted event brings signal_onAbort later.
    setShouldAbort(true);
    emit signal_onFailure(-static_cast<int>(QNetworkReply::TimeoutError));
}

void NetWorkReplyHolder::slot_reply_stalled()
{
    qCritical(
        "timeout:slot_reply_stalled, url:%s, emit failure", qUtf8Printable(HttpLogMask::maskUrl(m_url)));
    // Unlike the overall timeout, a stall leaves m_shouldAbort unset, so signal_onFinish follows
    // the failure.
    failTransfer(-static_cast<int>(QNetworkReply::TimeoutError));
}

void NetWorkReplyHolder::slot_replyMetaDataChanged()
{
    qInfo("this:%s, slot_replyMetaDataChanged", qUtf8Printable(pointerText(this)));
    dumpHttpHeader(this, m_reply);
    // A body announced larger than the limit is refused before any of it is read.
    if (m_reply && !m_errorHandled) {
        bool known = false;
        const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        // A missing or unreadable length leaves known false; the body is then bounded only by the
        // checks made while reading.
        if (known && exceedsLimit(announced))
            failTransfer(ERROR_REPLY_TOO_LARGE);
    }
}

void NetWorkReplyHolder::dumpHttpHeader(const QObject* owner, QNetworkReply* reply)
{
    const QString self = pointerText(owner);
    qInfo("this:%s, dumpHttpHeader", qUtf8Printable(self));
    if (!reply)
        return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        qInfo("this:%s, response status code:%d", qUtf8Printable(self), status.toInt());
    QByteArray text;
    const QList<QNetworkReply::RawHeaderPair> headers = reply->rawHeaderPairs();
    for (const QNetworkReply::RawHeaderPair& header : headers) {
        QByteArray value = header.second;
        // Secret headers keep their name but lose their value, and a redirect target is masked
        // like any other URL before it reaches the log.
        if (HttpLogMask::isSecretHeader(header.first))
            value = HttpLogMask::placeholder().toUtf8();
        else if (header.first.toLower() == "location")
            value = HttpLogMask::maskUrl(QString::fromUtf8(value)).toUtf8();
        text += header.first + ':' + value + '\n';
    }
    qInfo("this:%s----------dump http header:----------\n%s", qUtf8Printable(self), text.constData());
}

// Only records the errors. It does not call ignoreSslErrors(), so this slot does not let the
// connection continue.
void NetWorkReplyHolder::slot_sslErrors(QList<QSslError> errors)
{
    qCritical("this:%s, slot_sslErrors", qUtf8Printable(pointerText(this)));
    for (const QSslError& error : errors) {
        qCritical("ssl error:%d, errorString:%s", static_cast<int>(error.error()),
            qUtf8Printable(error.errorString()));
        ActionLog::instance()->ErrorInfo(QStringLiteral("ssl_error"),
            QStringLiteral("{code:%1, string:%2}")
                .arg(static_cast<int>(error.error()))
                .arg(error.errorString()));
    }
}

void NetWorkReplyHolder::savePhpSessionId()
{
    qInfo("phpsessionid:savePhpSessionId");
    if (!m_reply) {
        qCritical("phpsessionid:empty reply");
        return;
    }
    qInfo("phpsessionid:save request sessionid");
    // The cookies sent are handed over before those received, so the response's value is the last
    // one HttpMgr is given. slot_finished() calls this before emitting success, so a request
    // started by a receiver comes after both.
    HttpMgr::instance()->SavePhpSessionId(m_reply->request().header(QNetworkRequest::CookieHeader));
    qInfo("phpsessionid:save response sessionid");
    HttpMgr::instance()->SavePhpSessionId(m_reply->header(QNetworkRequest::SetCookieHeader));
}
