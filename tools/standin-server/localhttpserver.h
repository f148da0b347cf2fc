#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;

using HttpHeaderList = QList<QPair<QByteArray, QByteArray>>;

// One part of a multipart/form-data request body.
struct RecordedPart
{
    HttpHeaderList headers;
    QByteArray contentDisposition; // the raw header value
    QByteArray contentType; // empty when the part has none
    QString name;
    QString fileName; // empty for a text part
    QByteArray body;

    QByteArray header(const QByteArray& name) const; // first value, name in any case
};

// One request as the server received it.
struct RecordedRequest
{
    int connectionId = 0; // requests on one kept-alive connection share it
    QByteArray method;
    QByteArray target; // the request target as sent, path and query
    QString path; // percent-decoded path
    QByteArray rawQuery; // the query as sent, without "?"
    QList<QPair<QString, QString>> queryItems; // decoded as a form parser does ("+" is a blank)
    HttpHeaderList headers;
    QByteArray body; // after removing any chunked transfer coding
    QList<QPair<QString, QString>> formItems; // an application/x-www-form-urlencoded body, decoded
    QList<RecordedPart> parts; // a multipart/form-data body

    QByteArray header(const QByteArray& name) const; // first value, name in any case
    QList<QByteArray> headerValues(const QByteArray& name) const;
    QString queryValue(const QString& key) const;
    QString formValue(const QString& key) const;
    const RecordedPart* part(const QString& name) const;
    QMap<QString, QString> cookies() const; // from the Cookie header(s)
};

// What the server sends back for a request, with the ways a real server can misbehave.
struct ScriptedResponse
{
    enum class Length
    {
        Exact, // Content-Length = the body's size
        Declared, // Content-Length = declaredLength (a wrong value on purpose)
        Doubled, // two Content-Length headers, both the body's size
        Chunked, // no Content-Length, chunked transfer coding
        None, // no Content-Length, the body ends when the connection closes
    };

    int status = 200;
    QByteArray reason; // empty: the usual phrase of the status
    HttpHeaderList headers;
    QByteArray body;
    Length length = Length::Exact;
    qint64 declaredLength = -1;
    int delayMs = 0; // before anything is sent
    bool neverAnswer = false; // the request is read and the socket stays open and silent
    int chunkSize = 0; // > 0: the body goes out in pieces of this size (one chunk each when chunked)
    int chunkIntervalMs = 0; // pause between pieces (a slow body)
    qint64 cutAfter = -1; // >= 0: the connection is closed after this many body bytes
    qint64 stallAfter = -1; // >= 0: after this many body bytes the server goes silent, connection open
    bool closeConnection = false; // "Connection: close", closed after the response
    // != 0: the body is not `body` but this many pattern bytes (patternBytes), -1 without end,
    // made and written only as fast as the client takes them (the server's memory stays flat).
    qint64 streamSize = 0;

    static ScriptedResponse json(const QByteArray& body, int status = 200);
    static ScriptedResponse text(const QByteArray& body, int status = 200,
        const QByteArray& contentType = "text/plain; charset=utf-8");
    static ScriptedResponse redirect(const QString& location, int status = 302);
    static ScriptedResponse silent();
    // A body of `size` bytes whose content is a fixed function of the position (see patternBytes).
    static ScriptedResponse ofSize(qint64 size, const QByteArray& contentType = "application/octet-stream");
    static QByteArray patternBytes(qint64 size);
    // The bytes of the pattern from position offset on.
    static QByteArray patternBytes(qint64 offset, qint64 size);
    // A streamed body of size pattern bytes (see streamSize), with its Content-Length.
    static ScriptedResponse streamed(qint64 size);
    // A 200 answer without a length whose body never ends (streamSize -1).
    static ScriptedResponse endless();

    ScriptedResponse& withHeader(const QByteArray& name, const QByteArray& value);
    ScriptedResponse& withCookie(const QByteArray& setCookie); // one Set-Cookie header
    ScriptedResponse& withDelay(int ms);
    ScriptedResponse& withLength(Length mode, qint64 declared = -1);
    ScriptedResponse& withPieces(int size, int intervalMs);
};

// A scripted HTTP/1.1 server on 127.0.0.1 and a free port, on the thread that made it. Responses
// come from routes: exact path (optionally per method), then the longest matching prefix route,
// then the fallback (404 with a JSON body unless set). Every request is recorded. Connections are
// kept alive and answered in order, as HTTP/1.1 requires.
class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<ScriptedResponse(const RecordedRequest&)>;

    explicit LocalHttpServer(QObject* parent = nullptr);
    ~LocalHttpServer() override;

    bool start();
    quint16 port() const;
    QString origin() const; // "http://127.0.0.1:<port>"
    QString url(const QString& pathAndQuery) const; // origin + pathAndQuery

    // The same response every time the path is asked for, whatever the method.
    void setResponse(const QString& path, const ScriptedResponse& response);
    // method empty: any method. A later route for the same method and path replaces the earlier.
    void route(const QByteArray& method, const QString& path, Handler handler);
    void routePrefix(const QString& prefix, Handler handler);
    void removeRoute(const QString& path);
    void setFallback(Handler handler);

    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requestsTo(const QString& path) const;
    int requestCount(const QString& path = QString()) const;
    RecordedRequest lastRequest() const;
    void clearRequests();

    int openConnections() const;
    void closeAllConnections();

    // A loopback port on which nothing listens (taken and released at once).
    static quint16 unusedPort();

signals:
    void requestReceived(const RecordedRequest& request);

private:
    struct Connection;

    void onNewConnection();
    void onReadyRead(Connection* connection);
    void processBuffered(Connection* connection);
    bool takeRequest(Connection* connection, RecordedRequest& request);
    ScriptedResponse responseFor(const RecordedRequest& request) const;
    void answer(Connection* connection, const ScriptedResponse& response);
    void writeBody(Connection* connection, const ScriptedResponse& response, qint64 offset);
    void writeStream(Connection* connection);
    void finishResponse(Connection* connection, const ScriptedResponse& response);
    void dropConnection(Connection* connection);

    QTcpServer* m_server = nullptr;
    QHash<QString, QHash<QByteArray, Handler>> m_routes; // path -> method ("" any) -> handler
    QList<QPair<QString, Handler>> m_prefixRoutes;
    Handler m_fallback;
    QList<RecordedRequest> m_requests;
    QHash<QTcpSocket*, Connection*> m_connections;
    int m_nextConnectionId = 1;
};

Q_DECLARE_METATYPE(ScriptedResponse)
Q_DECLARE_METATYPE(RecordedRequest)
