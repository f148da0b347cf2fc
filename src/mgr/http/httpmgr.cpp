/*
 * Builds the request for each kind of HTTP call, sends it through one shared access manager and
 * wraps the reply in a handle that carries the outcome to the caller. networkAccessManager() makes
 * that manager on first use and again after endRequests() has deleted it, while the cookie jar and
 * the session id stay in this object and serve the next one. The suffix table filled by init() is
 * needed before an upload, otherwise the file is sent as application/octet-stream. Refusals and
 * null replies also end in a handle, so callers have one way to learn of a failure.
 */
#include "mgr/http/httpmgr.h"

#include "mgr/http/httplogmask.h"
#include "mgr/http/networkdownloadreplyholder.h"
#include "mgr/http/networkreplyholder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QtDebug>

namespace {

const char* const kOctetStream = "application/octet-stream";

// Tolerant parsing repairs common slips instead of rejecting the address: a space in the path
// becomes %20 and a lone "%" becomes %25.
QUrl parseUrl(const QString& url)
{
    return QUrl(url, QUrl::TolerantMode);
}

// A file name inside a quoted header parameter: quotes and line breaks would end the parameter or
// the header early, so they travel percent-encoded as browsers send them.
QString quotedParameterValue(QString value)
{
    // A name such as a"b.txt leaves here as a%22b.txt. A "%" already in the name is not touched.
    value.replace(QLatin1Char('"'), QStringLiteral("%22"));
    value.replace(QLatin1Char('\r'), QStringLiteral("%0D"));
    value.replace(QLatin1Char('\n'), QStringLiteral("%0A"));
    return value;
}

} // namespace

HttpMgr::HttpMgr() = default;

HttpMgr::~HttpMgr() = default;

void HttpMgr::init()
{
    // Cleared first, so a repeated init() ends with the same table. Keys are lower case and have
    // no dot, because guessFileContentType() looks them up in that form.
    m_contentTypes.clear();
    m_contentTypes.insert(QStringLiteral("jpg"), QStringLiteral("image/jpeg"));
    m_contentTypes.insert(QStringLiteral("jpeg"), QStringLiteral("image/jpeg"));
    m_contentTypes.insert(QStringLiteral("png"), QStringLiteral("image/png"));
    m_contentTypes.insert(QStringLiteral("gif"), QStringLiteral("image/gif"));
    m_contentTypes.insert(QStringLiteral("zip"), QStringLiteral("application/zip"));
    m_contentTypes.insert(QStringLiteral("txt"), QStringLiteral("text/plain"));
}

// m_manager is a QPointer: it turns null by itself when the application object deletes its child,
// and the next call then builds a new manager.
QNetworkAccessManager* HttpMgr::networkAccessManager() const
{
    // The access manager lives and dies with the running application object: Qt's network
    // internals must not be torn down after the application object is gone (this manager outlives
    // it, and a rebuilt application cycle gets a fresh one).
    if (!m_manager) {
        // The getter is const but creates on demand; the members it fills are mutable, while a
        // QObject parent has to be a non-const pointer.
        auto* self = const_cast<HttpMgr*>(this);
        QObject* owner = QCoreApplication::instance();
        // Without an application object this HttpMgr becomes the parent, and no end routine is
        // registered.
        m_manager = new QNetworkAccessManager(owner ? owner : self);
        // Requests still running when the application object goes are ended first, while it still
        // exists (the routine runs once, at the start of its destructor).
        if (owner)
            qAddPostRoutine(&HttpMgr::endRequestsOfThisCycle);
        // The cookie store is kept across application cycles, like the session id: the access
        // manager takes the jar as its child, so it is handed back to this manager at once.
        if (!m_cookieJar)
            m_cookieJar = new QNetworkCookieJar(self);
        m_manager->setCookieJar(m_cookieJar);
        m_cookieJar->setParent(self);
    }
    return m_manager;
}

// qAddPostRoutine() takes a plain function without arguments, so this is static and looks the
// instance up itself, and does so only if one exists.
void HttpMgr::endRequestsOfThisCycle()
{
    if (Singleton<HttpMgr>::exists())
        HttpMgr::instance()->endRequests();
}

void HttpMgr::endRequests()
{
    // Null before the first request and after an earlier call, so calling this twice does nothing
    // the second time.
    if (!m_manager)
        return;
    // Qt makes a reply a child of its access manager, which is how the transfers are found without
    // a list of their own. The result is a separate list, so aborting does not disturb the loop.
    const QList<QNetworkReply*> running = m_manager->findChildren<QNetworkReply*>();
    qInfo("ending %d running request(s)", int(running.size()));
    for (QNetworkReply* reply : running)
        reply->abort();
    if (m_cookieJar)
        m_cookieJar->setParent(this); // the access manager must not take the cookies with it
    // Deleting through data() makes the QPointer null, the state in which networkAccessManager()
    // builds a fresh manager.
    delete m_manager.data();
    // The handles that went with their aborted requests are deleted now, not after the loop ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Both sides of each pair are encoded before joining, so a separator inside a value cannot split
// it: {a: "1 2", b: "x&y"} becomes a=1%202&b=x%26y.
QByteArray HttpMgr::encodeParams(const QMap<QString, QString>& params)
{
    QByteArray text;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        if (!text.isEmpty())
            text += '&';
        text += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
    }
    return text;
}

// Common exit of get(), post() and upload(). Toolkit errors are passed on as negative numbers, so
// UnknownNetworkError (99) is reported as -99.
NetWorkReplyHolder* HttpMgr::holderFor(QNetworkReply* reply, const QString& url, int timeoutMs)
{
    if (!reply) {
        qCritical("reply is null");
        return NetWorkReplyHolder::createFailed(url, -static_cast<int>(QNetworkReply::UnknownNetworkError));
    }
    return new NetWorkReplyHolder(reply, url, timeoutMs);
}

NetWorkReplyHolder* HttpMgr::get(const QString& url, const QMap<QString, QString>& params, int timeoutMs)
{
    qInfo("get url:%s, params:%s", qUtf8Printable(HttpLogMask::maskUrl(url)),
        qUtf8Printable(HttpLogMask::paramsToLogString(params)));
    QUrl requestUrl = parseUrl(url);
    // The text is already percent-encoded ASCII, so Latin-1 loses nothing and StrictMode takes it
    // as it stands. DecodedMode would encode each "%" a second time and turn %26 into %2526.
    if (!params.isEmpty())
        requestUrl.setQuery(QString::fromLatin1(encodeParams(params)), QUrl::StrictMode);
    QNetworkRequest request(requestUrl);
    // This policy follows a redirect from http to https but ends the request with an error when an
    // https address redirects to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return holderFor(networkAccessManager()->get(request), url, timeoutMs);
}

NetWorkReplyHolder* HttpMgr::post(const QString& url, const QMap<QString, QString>& params, int timeoutMs)
{
    qInfo("post url:%s, params:%s", qUtf8Printable(HttpLogMask::maskUrl(url)),
        qUtf8Printable(HttpLogMask::paramsToLogString(params)));
    QNetworkRequest request(parseUrl(url));
    request.setHeader(
        QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const QByteArray body = encodeParams(params);
    // The body holds the same values as the parameters above, so it goes through the mask as well.
    qDebug("postData:%s", qUtf8Printable(HttpLogMask::maskQueryText(QString::fromLatin1(body))));
    return holderFor(networkAccessManager()->post(request, body), url, timeoutMs);
}

// The file is not read into memory: the body part reads from the open QFile while the request is
// being sent. File and body must therefore live as long as the reply, which the parent chain
// reply, multiPart, file ensures.
NetWorkReplyHolder* HttpMgr::upload(const QString& url, const QString& fileControlName,
    const QString& filePath, const QMap<QString, QString>& params)
{
    qInfo("upload url:%s, fileControlName:%s, filePath:%s", qUtf8Printable(HttpLogMask::maskUrl(url)),
        qUtf8Printable(fileControlName), qUtf8Printable(filePath));
    auto* file = new QFile(filePath);
    if (!file->open(QIODevice::ReadOnly)) {
        // Sending an empty part would let the server store nothing while the caller sees success.
        qCritical("open file failed");
        // The reason is worked out after the failed open: a path that exists gives
        // ContentAccessDenied (201), otherwise ContentNotFoundError (203).
        const QNetworkReply::NetworkError error = QFileInfo::exists(filePath)
            ? QNetworkReply::ContentAccessDenied
            : QNetworkReply::ContentNotFoundError;
        delete file;
        return NetWorkReplyHolder::createFailed(url, -static_cast<int>(error));
    }

    auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, guessFileContentType(filePath));
    // Both values go into one arg() call, which fills the placeholders in a single pass. With two
    // chained calls a "%1" inside the control name would be taken for a placeholder.
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
        QStringLiteral("form-data;name=\"%1\";filename=\"%2\"")
            .arg(
                quotedParameterValue(fileControlName), quotedParameterValue(QFileInfo(filePath).fileName())));
    filePart.setBodyDevice(file);
    file->setParent(multiPart); // the body owns the file; both go with the reply
    multiPart->append(filePart);

    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        QHttpPart textPart;
        textPart.setHeader(QNetworkRequest::ContentDispositionHeader,
            QStringLiteral("form-data; name=\"%1\"").arg(quotedParameterValue(it.key())));
        textPart.setBody(it.value().toLocal8Bit());
        multiPart->append(textPart);
    }

    QNetworkRequest request(parseUrl(url));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = networkAccessManager()->post(request, multiPart);
    // Without a reply the body has no owner, so it is deleted here, and the open file goes with it
    // as its child.
    if (!reply) {
        delete multiPart;
        return holderFor(nullptr, url, -1);
    }
    // From here the reply's deletion frees the body and closes the file. It cannot happen earlier,
    // because the transfer still reads from them.
    multiPart->setParent(reply);
    return holderFor(reply, url, -1);
}

// The folder is checked before the scheme, so a file already present is reported whatever its
// address looks like. The handle's constructor repeats that check and, given no transfer, posts
// the success itself.
NetWorkDownloadReplyHolder* HttpMgr::download(
    QObject* receiver, const QString& urlString, const QString& path)
{
    qInfo("download urlString:%s, path:%s", qUtf8Printable(HttpLogMask::maskUrl(urlString)),
        qUtf8Printable(path));
    if (NetWorkDownloadReplyHolder::isFileAlreadyDownloaded(urlString, path)) {
        qInfo("isFileAlreadyDownloaded true");
        return new NetWorkDownloadReplyHolder(receiver, urlString, path, nullptr);
    }
    const QString scheme = parseUrl(urlString).scheme().toLower();
    // An address without a scheme is refused here too. ProtocolUnknownError is 301, so the handle
    // reports -301.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        qCritical("download refused, not an http(s) address");
        return NetWorkDownloadReplyHolder::createFailed(
            receiver, urlString, path, -static_cast<int>(QNetworkReply::ProtocolUnknownError));
    }
    return new NetWorkDownloadReplyHolder(receiver, urlString, path, issueDownloadRequest(urlString));
}

QNetworkReply* HttpMgr::issueDownloadRequest(const QString& urlString)
{
    QNetworkRequest request(parseUrl(urlString));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Setting this header by hand also turns off Qt's own decompression of the body.
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply* reply = networkAccessManager()->get(request);
    if (!reply)
        qCritical("reply is null");
    return reply;
}

QString HttpMgr::guessFileContentType(const QString& filePath) const
{
    qInfo("guessFileContentType filePath:%s", qUtf8Printable(filePath));
    const QString fileName = QFileInfo(filePath).fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Only the part after the last dot counts: "a.tar.zip" gives "zip" and ".txt" gives "txt",
    // while "name." and "name" give nothing and take the default type.
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1).trimmed();
    if (suffix.isEmpty()) {
        qCritical("no suffix");
        return QLatin1String(kOctetStream);
    }
    // The lookup is in lower case, so "photo.JPG" finds "jpg" and is sent as image/jpeg.
    const auto found = m_contentTypes.constFind(suffix.toLower());
    if (found == m_contentTypes.cend()) {
        qCritical("can't find content type with suffix:%s", qUtf8Printable(suffix));
        return QLatin1String(kOctetStream);
    }
    return found.value();
}

// A variant of another type yields an empty list, and then the stored id stays as it was. The loop
// does not stop at a match, so a later cookie replaces an earlier one. Values are logged as a
// placeholder.
void HttpMgr::SavePhpSessionId(const QVariant cookies)
{
    const QList<QNetworkCookie> list = cookies.value<QList<QNetworkCookie>>();
    for (const QNetworkCookie& cookie : list) {
        const QString name = QString::fromUtf8(cookie.name());
        qInfo("phpsessionid:name:%s, value:%s", qUtf8Printable(name),
            qUtf8Printable(HttpLogMask::placeholder()));
        if (name.toUpper() == QLatin1String("PHPSESSID"))
            setPhpSessionId(QString::fromUtf8(cookie.value()));
    }
}

void HttpMgr::setPhpSessionId(const QString& value)
{
    qInfo("phpsessionid:setPhpSessionId:%s", qUtf8Printable(HttpLogMask::placeholder()));
    m_phpSessionId = value;
}

QString HttpMgr::getPhpSessionId() const
{
    return m_phpSessionId;
}
