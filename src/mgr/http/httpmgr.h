#pragma once

#include "mgr/singleton.h"
#include "mgr/singletonmgrbase.h"

#include <QMap>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>
#include <QVariant>

class QNetworkAccessManager;
class QNetworkCookieJar;
class QNetworkReply;
class QNetworkRequest;
class NetWorkReplyHolder;
class NetWorkDownloadReplyHolder;

// The one gate through which the client speaks HTTP. It owns the process's single network access
// manager (and with it the in-memory cookie store shared by every request) and issues GET, form
// POST, multipart upload and download requests. Each call returns at once with a handle that
// reports the outcome; the manager neither waits, retries nor parses. It also keeps the value of
// the session cookie "PHPSESSID", which the classroom hands to the MQTT login.
// Everything runs on the GUI thread.
class HttpMgr : public SingletonMgrBase
{
    Q_OBJECT
public:
    static HttpMgr* instance() { return Singleton<HttpMgr>::instance(); }
    ~HttpMgr() override;

    // Fills the content-type table.
    void init() override;

    // GET with the parameters as the URL's query (in key order, replacing any query the URL has;
    // an empty map keeps the URL as it is). Redirects are followed. A time-out of 0 or less means
    // none. A request the toolkit refuses still gets a handle, which reports the failure.
    NetWorkReplyHolder* get(const QString& url, const QMap<QString, QString>& params, int timeoutMs);
    // POST with the parameters as an application/x-www-form-urlencoded body, in key order.
    // Redirects are not followed: a redirect answer is the response.
    NetWorkReplyHolder* post(const QString& url, const QMap<QString, QString>& params, int timeoutMs);
    // Multipart form-data POST: first the file under fileControlName, then one text part per
    // parameter in key order. Never has a time-out. A file that cannot be opened fails the request
    // (the handle reports -203 for a missing file, -201 for one that cannot be read) and nothing
    // is sent.
    NetWorkReplyHolder* upload(const QString& url, const QString& fileControlName, const QString& filePath,
        const QMap<QString, QString>& params);
    // Downloads urlString into the folder path; the handle becomes a child of receiver. A file
    // already in the folder is reported without any traffic. Only http and https addresses are
    // fetched; any other address, and a request the toolkit refuses, gets a handle that reports
    // the failure. Never null.
    NetWorkDownloadReplyHolder* download(QObject* receiver, const QString& urlString, const QString& path);
    // Issues the GET of a file download: redirects followed, "Accept-Encoding: identity" so the
    // body arrives unencoded and its size can be checked against Content-Length. The caller's
    // download handle owns the returned transfer; null when the toolkit made none.
    QNetworkReply* issueDownloadRequest(const QString& urlString);

    // The content type sent for an uploaded file, by its suffix; "application/octet-stream" when
    // the suffix is missing or unknown.
    QString guessFileContentType(const QString& filePath) const;

    // Scans a cookie list (a QVariant holding QList<QNetworkCookie>) for the session cookie, its
    // name in any letter case; the last one seen wins.
    void SavePhpSessionId(const QVariant cookies);
    void setPhpSessionId(const QString& value);
    QString getPhpSessionId() const;

    // The form of the parameters used for query strings and form bodies: "key=value" pairs joined
    // by "&", in key order, every character but the unreserved ones percent-encoded (so "+" travels
    // as %2B and arrives unchanged).
    static QByteArray encodeParams(const QMap<QString, QString>& params);

    QNetworkAccessManager* networkAccessManager() const;
    // At the end of an application cycle: every request still running is aborted (its handle
    // reports the abort and goes, when it deletes itself) and the access manager with its network
    // internals is deleted while the application object still exists. The next request makes a
    // fresh manager; the cookies stay.
    void endRequests();
    // endRequests() of the instance, if there is one; also run as the application object goes.
    static void endRequestsOfThisCycle();

private:
    friend class Singleton<HttpMgr>;
    HttpMgr();
    NetWorkReplyHolder* holderFor(QNetworkReply* reply, const QString& url, int timeoutMs);

    mutable QPointer<QNetworkAccessManager> m_manager;
    // Owned by this manager, not by the access manager: the cookies outlive an application cycle.
    mutable QNetworkCookieJar* m_cookieJar = nullptr;
    QMap<QString, QString> m_contentTypes;
    QString m_phpSessionId;
};
