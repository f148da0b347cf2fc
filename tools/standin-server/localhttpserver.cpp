/*
 * Serves scripted HTTP/1.1 answers on a loopback port and records the requests it receives, so
 * that a client can be run against chosen replies, delays, stalls and cuts. Received bytes gather
 * in a connection's buffer; takeRequest cuts one complete request out, responseFor picks a handler
 * for it, and after the scripted delay answer writes the head and leaves the body to writeBody or
 * writeStream. The connection's busy flag keeps requests strictly one after another, and
 * finishResponse clears it and looks for a request already buffered. Everything is driven by
 * socket signals and timers, so an event loop must run, and start must succeed before port or url
 * are of use.
 */
#include "standin-server/localhttpserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QtDebug>
#include <limits>

// State of one accepted socket. m_connections owns it, keyed by the socket, and dropConnection is
// where it is deleted, so code that runs later must look it up again by socket instead of keeping
// the pointer.
struct LocalHttpServer::Connection
{
    QTcpSocket* socket = nullptr;
    // Bytes received but not yet taken as a request. It may hold a partial request, or further
    // requests sent before the current one was answered.
    QByteArray buffer;
    bool busy = false; // a response is being prepared or written
    // Copied into the requests read from this socket, so equal ids show that a client reused its
    // connection.
    int id = 0;
    bool streaming = false; // a streamed body is being written as the socket drains
    // Own copy of the response being streamed, since writeStream is called again from bytesWritten
    // long after the caller's response is gone.
    ScriptedResponse stream;
    // Body bytes handed to the socket so far, without chunk framing; also the pattern offset at
    // which the next piece starts.
    qint64 streamOffset = 0;
};

namespace {

// Applies while the blank line that ends the headers has not been seen; the size of a body is not
// measured against it.
const int kMaxHeaderBytes = 64 * 1024;
// The first byte of a TLS handshake record.
constexpr unsigned char kTlsHandshakeRecord = 0x16;

// Used when a response brings no reason of its own. An unlisted status still gets a word, so the
// status line keeps its three parts.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Names are compared without regard to case and the first match wins. A header that is missing and
// one that is empty both give an empty result.
QByteArray firstHeader(const HttpHeaderList& headers, const QByteArray& name)
{
    const QByteArray lower = name.toLower();
    for (const auto& header : headers) {
        if (header.first.toLower() == lower)
            return header.second;
    }
    return QByteArray();
}

// The plus signs must be replaced before percent-decoding, or an encoded plus would turn into a
// blank too: "a+b%2Bc" gives "a b+c".
QString formDecode(QByteArray text)
{
    text.replace('+', ' ');
    return QUrl::fromPercentEncoding(text);
}

// Keeps order and repeated keys. Splitting at "&" and "=" comes before decoding, so encoded
// separators stay part of a key or value; a piece without "=" becomes a key with a null value.
QList<QPair<QString, QString>> decodeForm(const QByteArray& text)
{
    QList<QPair<QString, QString>> items;
    if (text.isEmpty())
        return items;
    const QList<QByteArray> pieces = text.split('&');
    for (const QByteArray& piece : pieces) {
        const int equals = piece.indexOf('=');
        if (equals < 0)
            items.append({formDecode(piece), QString()});
        else
            items.append({formDecode(piece.left(equals)), formDecode(piece.mid(equals + 1))});
    }
    return items;
}

// The value of one parameter of a header such as Content-Disposition or Content-Type
// (name="value" or name=value, separated by ";", blanks allowed).
QByteArray headerParameter(const QByteArray& headerValue, const QByteArray& name)
{
    const QList<QByteArray> pieces = headerValue.split(';');
    for (const QByteArray& raw : pieces) {
        const QByteArray piece = raw.trimmed();
        const int equals = piece.indexOf('=');
        // The whole name must match, so asking for "name" does not stop at "filename". Pieces
        // without "=", such as the leading "form-data", are passed over.
        if (equals < 0 || piece.left(equals).trimmed().toLower() != name.toLower())
            continue;
        QByteArray value = piece.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return QByteArray();
}

HttpHeaderList parseHeaderLines(const QByteArray& block)
{
    HttpHeaderList headers;
    const QList<QByteArray> lines = block.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return headers;
}

// Walks from delimiter to delimiter. A part is added once the delimiter after it is found, so a
// body that breaks off yields just the parts completed before the break.
QList<RecordedPart> parseMultipart(const QByteArray& body, const QByteArray& boundary)
{
    QList<RecordedPart> parts;
    if (boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundary;
    int position = body.indexOf(delimiter);
    while (position >= 0) {
        position += delimiter.size();
        if (body.mid(position, 2) == "--")
            break; // closing delimiter
        if (body.mid(position, 2) == "\r\n")
            position += 2;
        const int headerEnd = body.indexOf("\r\n\r\n", position);
        if (headerEnd < 0)
            break;
        // The line break before a delimiter belongs to the delimiter, not to the part. Searching
        // for both together keeps it out of part.body, while line breaks inside the content
        // survive.
        const int next = body.indexOf("\r\n" + delimiter, headerEnd + 4);
        if (next < 0)
            break;
        RecordedPart part;
        part.headers = parseHeaderLines(body.mid(position, headerEnd - position));
        part.body = body.mid(headerEnd + 4, next - headerEnd - 4);
        part.contentDisposition = part.header("Content-Disposition");
        part.contentType = part.header("Content-Type");
        part.name = QString::fromUtf8(headerParameter(part.contentDisposition, "name"));
        part.fileName = QString::fromUtf8(headerParameter(part.contentDisposition, "filename"));
        parts.append(part);
        // Skips the line break so that position is at the delimiter again, which is what the top
        // of the loop expects.
        position = next + 2;
    }
    return parts;
}

// Removes the chunked transfer coding; false while the body is not complete yet.
bool dechunk(const QByteArray& data, int start, QByteArray& body, int& consumedEnd)
{
    // Starts from the first chunk on each call, as takeRequest tries again when more data has
    // come. Example with start 0: in "5\r\nhello\r\n0\r\n\r\n" the data begins at 3, the next size
    // line at 10, and consumedEnd becomes 15.
    int position = start;
    body.clear();
    for (;;) {
        const int lineEnd = data.indexOf("\r\n", position);
        if (lineEnd < 0)
            return false;
        bool ok = false;
        // A chunk extension after ";" is cut off before the hexadecimal size is read.
        const QByteArray sizeText = data.mid(position, lineEnd - position).split(';').first().trimmed();
        const int size = sizeText.toInt(&ok, 16);
        if (!ok || size < 0)
            return false;
        position = lineEnd + 2;
        if (size == 0) {
            const int trailerEnd = data.indexOf("\r\n", position);
            if (trailerEnd < 0)
                return false;
            consumedEnd = trailerEnd + 2;
            return true;
        }
        // The 2 stands for the line break that closes the chunk; without waiting for it the next
        // size line would be looked for too early.
        if (data.size() < position + size + 2)
            return false;
        body += data.mid(position, size);
        position += size + 2;
    }
}

} // namespace

QByteArray RecordedPart::header(const QByteArray& name) const
{
    return firstHeader(headers, name);
}

QByteArray RecordedRequest::header(const QByteArray& name) const
{
    return firstHeader(headers, name);
}

QList<QByteArray> RecordedRequest::headerValues(const QByteArray& name) const
{
    QList<QByteArray> values;
    const QByteArray lower = name.toLower();
    for (const auto& item : headers) {
        if (item.first.toLower() == lower)
            values.append(item.second);
    }
    return values;
}

// Gives the first value of a repeated key, and a null string if the key is absent.
QString RecordedRequest::queryValue(const QString& key) const
{
    for (const auto& item : queryItems) {
        if (item.first == key)
            return item.second;
    }
    return QString();
}

QString RecordedRequest::formValue(const QString& key) const
{
    for (const auto& item : formItems) {
        if (item.first == key)
            return item.second;
    }
    return QString();
}

// The pointer leads into this request's own parts, so it must not outlive the request; beware of
// calling it on a temporary such as the result of lastRequest.
const RecordedPart* RecordedRequest::part(const QString& name) const
{
    for (const RecordedPart& candidate : parts) {
        if (candidate.name == name)
            return &candidate;
    }
    return nullptr;
}

// Merges all Cookie headers. A later cookie of the same name replaces an earlier one, and a value
// is split at its first "=" only: "a=1; b=x=y" gives b the value "x=y".
QMap<QString, QString> RecordedRequest::cookies() const
{
    QMap<QString, QString> result;
    const QList<QByteArray> values = headerValues("Cookie");
    for (const QByteArray& value : values) {
        const QList<QByteArray> pieces = value.split(';');
        for (const QByteArray& piece : pieces) {
            const int equals = piece.indexOf('=');
            if (equals > 0)
                result.insert(QString::fromUtf8(piece.left(equals).trimmed()),
                    QString::fromUtf8(piece.mid(equals + 1).trimmed()));
        }
    }
    return result;
}

ScriptedResponse ScriptedResponse::json(const QByteArray& body, int status)
{
    return text(body, status, "application/json; charset=utf-8");
}

ScriptedResponse ScriptedResponse::text(const QByteArray& body, int status, const QByteArray& contentType)
{
    ScriptedResponse response;
    response.status = status;
    response.body = body;
    response.headers.append({"Content-Type", contentType});
    return response;
}

ScriptedResponse ScriptedResponse::redirect(const QString& location, int status)
{
    ScriptedResponse response = text("redirected", status);
    response.headers.append({"Location", location.toUtf8()});
    return response;
}

// processBuffered checks neverAnswer before it sets the delay timer, so status, body and delay of
// such a response play no part. The request is recorded all the same.
ScriptedResponse ScriptedResponse::silent()
{
    ScriptedResponse response;
    response.neverAnswer = true;
    return response;
}

QByteArray ScriptedResponse::patternBytes(qint64 size)
{
    return patternBytes(0, size);
}

// Depends on the absolute offset alone, so pieces made separately join into the same bytes as one
// large call. That is what lets writeStream make its body piece by piece and a receiver check it
// at any position.
QByteArray ScriptedResponse::patternBytes(qint64 offset, qint64 size)
{
    // Byte p is (p * 31 + p / 251) & 0xff, worked out step by step (streamed bodies are large).
    QByteArray bytes(static_cast<int>(size), Qt::Uninitialized);
    char* out = bytes.data();
    // Holds p * 31 modulo 256 and may grow past that, as unsigned wrap-around does not change the
    // low byte. For offset 251 it starts at 101 (7781 & 0xff) with quotient 1, so that byte is
    // 102; the one before it is 70.
    unsigned step = static_cast<unsigned>((offset * 31) & 0xff);
    qint64 quotient = offset / 251;
    qint64 remainder = offset % 251;
    for (qint64 i = 0; i < size; ++i) {
        out[i] = static_cast<char>((step + static_cast<unsigned>(quotient)) & 0xff);
        step += 31;
        if (++remainder == 251) {
            remainder = 0;
            ++quotient;
        }
    }
    return bytes;
}

// Stores a size instead of a body. A size of 0 makes answer take the ordinary path with an empty
// body, and a negative size means a body without end.
ScriptedResponse ScriptedResponse::streamed(qint64 size)
{
    ScriptedResponse response;
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
    response.streamSize = size;
    return response;
}

// No length can be announced for such a body, so Length::None is set; it also makes answer send
// "Connection: close".
ScriptedResponse ScriptedResponse::endless()
{
    ScriptedResponse response = streamed(-1);
    response.length = Length::None;
    return response;
}

// The same bytes as streamed(size) would send, but held in memory as a whole and therefore open to
// withPieces.
ScriptedResponse ScriptedResponse::ofSize(qint64 size, const QByteArray& contentType)
{
    return text(patternBytes(size), 200, contentType);
}

ScriptedResponse& ScriptedResponse::withHeader(const QByteArray& name, const QByteArray& value)
{
    headers.append({name, value});
    return *this;
}

ScriptedResponse& ScriptedResponse::withCookie(const QByteArray& setCookie)
{
    return withHeader("Set-Cookie", setCookie);
}

ScriptedResponse& ScriptedResponse::withDelay(int ms)
{
    delayMs = ms;
    return *this;
}

// declared is read in the Declared mode alone, where it goes out as Content-Length whatever the
// real size of the body.
ScriptedResponse& ScriptedResponse::withLength(Length mode, qint64 declared)
{
    length = mode;
    declaredLength = declared;
    return *this;
}

// Acts on writeBody; streamed bodies use their own piece size. The interval has an effect only
// with a size above 0.
ScriptedResponse& ScriptedResponse::withPieces(int size, int intervalMs)
{
    chunkSize = size;
    chunkIntervalMs = intervalMs;
    return *this;
}

LocalHttpServer::LocalHttpServer(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    // Set from the start because responseFor calls the fallback without checking that there is
    // one.
    m_fallback = [](const RecordedRequest&) {
        return ScriptedResponse::json(R"({"errorCode":404,"errorMsg":"no such path"})", 404);
    };
    connect(m_server, &QTcpServer::newConnection, this, &LocalHttpServer::onNewConnection);
}

LocalHttpServer::~LocalHttpServer()
{
    closeAllConnections();
}

// Can be called again while listening. Port 0 lets the system choose a free port, so servers
// running side by side do not collide; port tells which one it was.
bool LocalHttpServer::start()
{
    if (m_server->isListening())
        return true;
    if (!m_server->listen(QHostAddress::LocalHost, 0)) {
        qWarning("local http server: cannot listen: %s", qUtf8Printable(m_server->errorString()));
        return false;
    }
    return true;
}

quint16 LocalHttpServer::port() const
{
    return m_server->serverPort();
}

QString LocalHttpServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QString LocalHttpServer::url(const QString& pathAndQuery) const
{
    return origin() + pathAndQuery;
}

void LocalHttpServer::setResponse(const QString& path, const ScriptedResponse& response)
{
    // The empty method is the entry responseFor tries after the request's own method, so this
    // response serves all methods that have no handler of their own.
    route(QByteArray(), path, [response](const RecordedRequest&) { return response; });
}

void LocalHttpServer::route(const QByteArray& method, const QString& path, Handler handler)
{
    // Upper case here matches the upper case takeRequest gives the method. Routing the same method
    // and path again replaces the handler.
    m_routes[path].insert(method.toUpper(), std::move(handler));
}

void LocalHttpServer::routePrefix(const QString& prefix, Handler handler)
{
    m_prefixRoutes.append({prefix, std::move(handler)});
}

// Drops the handlers of all methods for the path, and prefix routes whose prefix is exactly that
// text.
void LocalHttpServer::removeRoute(const QString& path)
{
    m_routes.remove(path);
    // Runs backwards so that a removal does not shift the entries still to be looked at.
    for (int i = m_prefixRoutes.size() - 1; i >= 0; --i) {
        if (m_prefixRoutes.at(i).first == path)
            m_prefixRoutes.removeAt(i);
    }
}

void LocalHttpServer::setFallback(Handler handler)
{
    m_fallback = std::move(handler);
}

QList<RecordedRequest> LocalHttpServer::requests() const
{
    return m_requests;
}

QList<RecordedRequest> LocalHttpServer::requestsTo(const QString& path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest& request : m_requests) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

// An empty path counts all recorded requests.
int LocalHttpServer::requestCount(const QString& path) const
{
    return path.isEmpty() ? m_requests.size() : requestsTo(path).size();
}

// Gives a default-constructed request if none was recorded, so check requestCount where the
// difference matters.
RecordedRequest LocalHttpServer::lastRequest() const
{
    return m_requests.isEmpty() ? RecordedRequest() : m_requests.last();
}

void LocalHttpServer::clearRequests()
{
    m_requests.clear();
}

int LocalHttpServer::openConnections() const
{
    return m_connections.size();
}

void LocalHttpServer::closeAllConnections()
{
    // Works on a copy of the list, as dropConnection removes entries from m_connections during the
    // loop.
    const QList<Connection*> connections = m_connections.values();
    for (Connection* connection : connections)
        dropConnection(connection);
}

// Lets the system pick a port and then releases it, which gives an address where nothing listens.
// The port is not reserved afterwards; 0 means that no port could be had.
quint16 LocalHttpServer::unusedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void LocalHttpServer::onNewConnection()
{
    // One newConnection signal may stand for several waiting sockets, so the queue is emptied
    // here.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        auto* connection = new Connection;
        connection->socket = socket;
        connection->id = m_nextConnectionId++;
        m_connections.insert(socket, connection);
        // This slot holds the connection pointer itself, which is valid only because
        // dropConnection cuts the socket's signals to this object when it deletes the connection.
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { onReadyRead(connection); });
        // A drained socket is what moves a streamed body on: writeStream stops at its queue limit
        // and is called again from here.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            Connection* current = m_connections.value(socket);
            if (current && current->streaming)
                writeStream(current);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            Connection* gone = m_connections.value(socket);
            if (gone)
                dropConnection(gone);
        });
    }
}

void LocalHttpServer::onReadyRead(Connection* connection)
{
    connection->buffer += connection->socket->readAll();
    processBuffered(connection);
}

// Takes at most one request at a time. The answer comes from a timer even with a delay of 0, so
// busy is still set when the loop tests it again, and further requests wait in the buffer until
// finishResponse calls back.
void LocalHttpServer::processBuffered(Connection* connection)
{
    while (!connection->busy) {
        RecordedRequest request;
        if (!takeRequest(connection, request))
            return;
        m_requests.append(request);
        emit requestReceived(request);
        connection->busy = true;
        const ScriptedResponse response = responseFor(request);
        if (response.neverAnswer)
            return; // the connection stays open and busy: later requests on it get no answer either
        QPointer<QTcpSocket> socket = connection->socket;
        // The connection may be dropped during the delay. The QPointer covers a socket already
        // deleted, and the lookup covers one that is dropped but still waiting for its
        // deleteLater.
        QTimer::singleShot(response.delayMs, this, [this, socket, response] {
            Connection* current = socket ? m_connections.value(socket) : nullptr;
            if (current)
                answer(current, response);
        });
        if (!m_connections.contains(connection->socket))
            return;
    }
}

// Returns false both when more data is needed and when the connection was dropped; in the second
// case connection is already deleted, so the caller must return without touching it. An incomplete
// request stays in the buffer untouched and is parsed from its start next time.
bool LocalHttpServer::takeRequest(Connection* connection, RecordedRequest& request)
{
    QByteArray& data = connection->buffer;
    // A TLS handshake (an https:// address pointed at this plain server) is no request: the
    // connection is closed at once, as a plain HTTP server does, and the client fails at once.
    if (!data.isEmpty() && static_cast<unsigned char>(data.at(0)) == kTlsHandshakeRecord) {
        dropConnection(connection);
        return false;
    }
    const int headerEnd = data.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        if (data.size() > kMaxHeaderBytes)
            dropConnection(connection);
        return false;
    }
    const int lineEnd = data.indexOf("\r\n");
    const QList<QByteArray> requestLine = data.left(lineEnd).split(' ');
    if (requestLine.size() < 3) {
        dropConnection(connection);
        return false;
    }
    request.connectionId = connection->id;
    request.method = requestLine.at(0).toUpper();
    request.target = requestLine.at(1);
    request.headers = parseHeaderLines(data.mid(lineEnd + 2, headerEnd - lineEnd - 2));

    int end = headerEnd + 4;
    if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
        if (!dechunk(data, headerEnd + 4, request.body, end))
            return false;
    } else {
        // A missing Content-Length reads as 0, so a plain GET ends with its headers. With
        // headerEnd 100 and a length of 20 the request needs 124 bytes, and anything from byte 124
        // on belongs to the next one.
        const qint64 length = request.header("Content-Length").toLongLong();
        if (data.size() < headerEnd + 4 + length)
            return false;
        request.body = data.mid(headerEnd + 4, static_cast<int>(length));
        end = headerEnd + 4 + static_cast<int>(length);
    }
    data.remove(0, end);

    // The target is split before it is decoded, so an encoded "?" stays in the path.
    // "/a%20b?x=1+2" gives the path "/a b" and the query item x with the value "1 2".
    const int question = request.target.indexOf('?');
    const QByteArray rawPath = question < 0 ? request.target : request.target.left(question);
    request.path = QUrl::fromPercentEncoding(rawPath);
    request.rawQuery = question < 0 ? QByteArray() : request.target.mid(question + 1);
    request.queryItems = decodeForm(request.rawQuery);

    const QByteArray contentType = request.header("Content-Type");
    if (contentType.toLower().startsWith("application/x-www-form-urlencoded"))
        request.formItems = decodeForm(request.body);
    else if (contentType.toLower().startsWith("multipart/form-data"))
        request.parts = parseMultipart(request.body, headerParameter(contentType, "boundary"));
    return true;
}

// Tries the exact path with the request's method, then the exact path for any method, then the
// longest matching prefix, then the fallback. An exact path routed for other methods only does not
// end the search.
ScriptedResponse LocalHttpServer::responseFor(const RecordedRequest& request) const
{
    const auto exact = m_routes.constFind(request.path);
    if (exact != m_routes.cend()) {
        const auto byMethod = exact->constFind(request.method);
        if (byMethod != exact->cend())
            return byMethod.value()(request);
        const auto anyMethod = exact->constFind(QByteArray());
        if (anyMethod != exact->cend())
            return anyMethod.value()(request);
    }
    const Handler* best = nullptr;
    int bestLength = -1;
    for (const auto& prefixRoute : m_prefixRoutes) {
        // For "/a/b/c" the prefix "/a/b" (4) beats "/a" (2) in whatever order they were added.
        // Between equal prefixes the one added first stays, as the comparison is strict.
        if (request.path.startsWith(prefixRoute.first) && prefixRoute.first.size() > bestLength) {
            best = &prefixRoute.second;
            bestLength = prefixRoute.first.size();
        }
    }
    if (best)
        return (*best)(request);
    return m_fallback(request);
}

void LocalHttpServer::answer(Connection* connection, const ScriptedResponse& response)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + (response.reason.isEmpty() ? reasonPhrase(response.status) : response.reason) + "\r\n";
    for (const auto& header : response.headers)
        head += header.first + ": " + header.second + "\r\n";
    // The true size of the body, which may differ from what is sent: cutAfter and stallAfter do
    // not lower it, so the client sees a body that ends short of its announced length.
    const QByteArray size
        = QByteArray::number(response.streamSize != 0 ? response.streamSize : response.body.size());
    switch (response.length) {
    case ScriptedResponse::Length::Exact:
        head += "Content-Length: " + size + "\r\n";
        break;
    case ScriptedResponse::Length::Declared:
        head += "Content-Length: " + QByteArray::number(response.declaredLength) + "\r\n";
        break;
    case ScriptedResponse::Length::Doubled:
        head += "Content-Length: " + size + "\r\nContent-Length: " + size + "\r\n";
        break;
    case ScriptedResponse::Length::Chunked:
        head += "Transfer-Encoding: chunked\r\n";
        break;
    case ScriptedResponse::Length::None:
        break;
    }
    // Without any length the end of the connection is the only sign that the body is over, so
    // Length::None closes even if closeConnection is not set.
    const bool close = response.closeConnection || response.length == ScriptedResponse::Length::None;
    if (close)
        head += "Connection: close\r\n";
    head += "\r\n";
    connection->socket->write(head);
    if (response.streamSize != 0) {
        connection->streaming = true;
        connection->stream = response;
        connection->streamOffset = 0;
        writeStream(connection);
        return;
    }
    writeBody(connection, response, 0);
}

// Queues pieces until the limit or the end is reached, then returns; bytesWritten calls it again.
// If nothing drains meanwhile, four pieces of 64 KiB fill the 256 KiB and the first call stops at
// offset 262144.
void LocalHttpServer::writeStream(Connection* connection)
{
    // Kept small, so that what the server holds stays flat whatever the body's size.
    const qint64 pieceSize = 64 * 1024;
    const qint64 queuedLimit = 256 * 1024;
    const ScriptedResponse& response = connection->stream;
    const bool chunked = response.length == ScriptedResponse::Length::Chunked;
    // An endless body gets an end that is never reached in practice, so it runs until the client
    // leaves or a stall or cut point comes first.
    qint64 end = response.streamSize < 0 ? std::numeric_limits<qint64>::max() : response.streamSize;
    if (response.stallAfter >= 0)
        end = qMin(end, response.stallAfter);
    if (response.cutAfter >= 0)
        end = qMin(end, response.cutAfter);
    while (connection->streamOffset < end && connection->socket->bytesToWrite() < queuedLimit) {
        const qint64 size = qMin(pieceSize, end - connection->streamOffset);
        const QByteArray piece = ScriptedResponse::patternBytes(connection->streamOffset, size);
        if (chunked)
            connection->socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        else
            connection->socket->write(piece);
        connection->streamOffset += size;
    }
    if (connection->streamOffset < end)
        return; // goes on when the socket has drained (bytesWritten)
    // Cleared before anything else is written or flushed, as a later bytesWritten would otherwise
    // enter again and repeat the steps that end the body.
    connection->streaming = false;
    if (response.stallAfter >= 0 && connection->streamOffset == response.stallAfter) {
        connection->socket->flush();
        return; // silent from here, the connection stays open and busy
    }
    if (response.cutAfter >= 0 && connection->streamOffset == response.cutAfter) {
        connection->socket->flush();
        connection->socket->disconnectFromHost();
        return;
    }
    if (chunked)
        connection->socket->write("0\r\n\r\n");
    // response refers to connection->stream, and finishResponse can lead to dropConnection, which
    // deletes the connection; the copy outlives that.
    const ScriptedResponse finished = response;
    finishResponse(connection, finished);
}

// Sends the body from offset on, and calls itself through a timer when pieces are spaced out. A
// body of 100 with pieces of 40 goes out as 40, 40 and 20, with a pause after the first two.
void LocalHttpServer::writeBody(Connection* connection, const ScriptedResponse& response, qint64 offset)
{
    const bool chunked = response.length == ScriptedResponse::Length::Chunked;
    const qint64 total = response.body.size();
    // The earlier of cut and stall decides where sending stops. Either one at or beyond the body's
    // size has no effect, and the response then ends normally.
    qint64 limit = response.cutAfter >= 0 ? qMin(response.cutAfter, total) : total;
    if (response.stallAfter >= 0)
        limit = qMin(limit, response.stallAfter);
    while (offset < limit) {
        const qint64 pieceSize
            = response.chunkSize > 0 ? qMin<qint64>(response.chunkSize, limit - offset) : limit - offset;
        const QByteArray piece = response.body.mid(static_cast<int>(offset), static_cast<int>(pieceSize));
        // The chunk size is written in hexadecimal without the framing: a piece of 40 bytes is
        // announced as "28".
        if (chunked)
            connection->socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        else
            connection->socket->write(piece);
        offset += pieceSize;
        if (response.chunkSize > 0 && response.chunkIntervalMs > 0 && offset < limit) {
            connection->socket->flush();
            QPointer<QTcpSocket> socket = connection->socket;
            // response and offset are captured by value because the caller's objects are gone when
            // the timer fires.
            QTimer::singleShot(response.chunkIntervalMs, this, [this, socket, response, offset] {
                Connection* current = socket ? m_connections.value(socket) : nullptr;
                if (current)
                    writeBody(current, response, offset);
            });
            return;
        }
    }
    if (response.stallAfter >= 0 && response.stallAfter < total && offset >= response.stallAfter) {
        connection->socket->flush();
        return; // silent from here, the connection stays open and busy
    }
    // Leaves without the final chunk and without finishResponse, so a chunked body also looks
    // broken off to the client.
    if (response.cutAfter >= 0 && response.cutAfter < total) {
        connection->socket->flush();
        connection->socket->disconnectFromHost();
        return;
    }
    if (chunked)
        connection->socket->write("0\r\n\r\n");
    finishResponse(connection, response);
}

// Either closes the connection or frees it for its next request. disconnectFromHost still sends
// what is queued, unlike the abort in dropConnection.
void LocalHttpServer::finishResponse(Connection* connection, const ScriptedResponse& response)
{
    connection->socket->flush();
    if (response.closeConnection || response.length == ScriptedResponse::Length::None) {
        connection->socket->disconnectFromHost();
        return;
    }
    connection->busy = false;
    // A request that arrived during the answer has already used up its readyRead, so without this
    // call it would lie in the buffer until more data came.
    processBuffered(connection);
}

// Ends a connection at once, throwing away unsent data. Calling it for a socket already taken out
// of m_connections does nothing, but connection itself must still be alive for that test.
void LocalHttpServer::dropConnection(Connection* connection)
{
    if (!m_connections.contains(connection->socket))
        return;
    m_connections.remove(connection->socket);
    QTcpSocket* socket = connection->socket;
    delete connection;
    // Must come before abort, which can emit disconnected and would otherwise run this object's
    // slots for a connection already deleted.
    socket->disconnect(this);
    socket->abort();
    // Deferred, because the call may come from a slot of this very socket, as with readyRead or
    // disconnected.
    socket->deleteLater();
}
