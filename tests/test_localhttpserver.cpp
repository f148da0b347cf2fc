// The local HTTP server that every network test relies on: first check that it really sends what
// a scripted response says (raw bytes over a plain socket), then how the client's transport reads
// the unusual length forms.
#include "mgr/http/httpmgr.h"
#include "mgr/http/networkreplyholder.h"
#include "standin-server/localhttpserver.h"
#include "support/replyrecorder.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QtTest>

namespace {

// Upper limit in milliseconds for connecting and for the QTRY waits. They end as soon as their
// condition holds, so a passing run does not spend it.
const int kWait = 5000;

// Sends one raw request and reads until the server closes, `expectedBytes` arrived or waitMs
// passed. The event loop keeps running meanwhile, so the server on this thread can answer.
QByteArray exchange(quint16 port, const QByteArray& request, int expectedBytes = -1, int waitMs = 2000)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QElapsedTimer timer;
    timer.start();
    // connectToHost() only starts the connection. The loop uses qWait() and not a blocking wait,
    // because the server shares this thread and can act only while events are processed.
    while (socket.state() != QAbstractSocket::ConnectedState && timer.elapsed() < kWait)
        QTest::qWait(5);
    // An empty result also stands for "no connection", so a caller that expects silence has to
    // check the recorded requests as well.
    if (socket.state() != QAbstractSocket::ConnectedState)
        return QByteArray();
    socket.write(request);
    QByteArray received;
    timer.restart();
    while (timer.elapsed() < waitMs) {
        QTest::qWait(10);
        received += socket.readAll();
        // With the default of -1 this exit is off, and reading ends on close or on time. A value
        // of 1 returns at the first answer bytes, enough when only the recorded request matters.
        if (expectedBytes >= 0 && received.size() >= expectedBytes)
            break;
        if (socket.state() == QAbstractSocket::UnconnectedState)
            break;
    }
    received += socket.readAll();
    return received;
}

} // namespace

// The test functions share one server, so its routes and recorded requests carry over from one to
// the next. The first four speak raw HTTP through exchange(); the last two go through HttpMgr,
// which is why initTestCase() initialises it.
class TestLocalHttpServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lengthForms_data();
    void lengthForms();
    void recordsRequestParts();
    void keepAliveAnswersInOrderAndSilentNeverAnswers();
    void routesByMethodPrefixAndFallback();
    void transportReadsLengthForms_data();
    void transportReadsLengthForms();
    void downloadRequestAsksForIdentityAndFollowsRedirects();

private:
    LocalHttpServer m_server;
};

void TestLocalHttpServer::initTestCase()
{
    QVERIFY(m_server.start());
    QVERIFY(m_server.port() != 0);
    QVERIFY(m_server.origin().startsWith("http://127.0.0.1:"));
    HttpMgr::instance()->init();
}

void TestLocalHttpServer::lengthForms_data()
{
    QTest::addColumn<ScriptedResponse>("response");
    QTest::addColumn<QByteArray>("expectedTail"); // head end and body as they must appear

    const QByteArray body = "0123456789";
    QTest::newRow("exact") << ScriptedResponse::text(body)
                           << QByteArray("Content-Length: 10\r\n\r\n0123456789");
    QTest::newRow("declared-false") << ScriptedResponse::text(body).withLength(
        ScriptedResponse::Length::Declared, 20)
                                    << QByteArray("Content-Length: 20\r\n\r\n0123456789");
    QTest::newRow("doubled") << ScriptedResponse::text(body).withLength(ScriptedResponse::Length::Doubled)
                             << QByteArray("Content-Length: 10\r\nContent-Length: 10\r\n\r\n0123456789");
    // Ten bytes in pieces of 4 give chunks of 4, 4 and 2, then the zero chunk that ends the body.
    QTest::newRow("chunked")
        << ScriptedResponse::text(body).withLength(ScriptedResponse::Length::Chunked).withPieces(4, 0)
        << QByteArray("Transfer-Encoding: chunked\r\n\r\n4\r\n0123\r\n4\r\n4567\r\n2\r\n89\r\n0\r\n\r\n");
    QTest::newRow("close-delimited") << ScriptedResponse::text(body).withLength(
        ScriptedResponse::Length::None)
                                     << QByteArray("Connection: close\r\n\r\n0123456789");
}

void TestLocalHttpServer::lengthForms()
{
    QFETCH(ScriptedResponse, response);
    QFETCH(QByteArray, expectedTail);
    m_server.setResponse("/len", response.withCookie("a=1").withCookie("PHPSESSID=x; path=/"));
    // No byte count is given, so an answer that leaves the connection open is read for the full
    // 500 ms, and stray bytes after the body would fail endsWith(). The tail starts in the last
    // header lines, so the cookies must come before it.
    const QByteArray received = exchange(m_server.port(), "GET /len HTTP/1.1\r\nHost: x\r\n\r\n", -1, 500);
    QVERIFY2(received.startsWith("HTTP/1.1 200 OK\r\n"), received.constData());
    QVERIFY2(received.endsWith(expectedTail), received.constData());
    QVERIFY(received.contains("Set-Cookie: a=1\r\nSet-Cookie: PHPSESSID=x; path=/\r\n"));
}

void TestLocalHttpServer::recordsRequestParts()
{
    m_server.clearRequests();
    m_server.setResponse("/rec", ScriptedResponse::json("{}"));
    // The first part has a line break inside its text, while the break before the next boundary
    // belongs to the boundary: the body must come out as line1, CRLF, line2. One disposition has a
    // space after the semicolon and the other has none.
    const QByteArray multipart = "--BB\r\nContent-Disposition: form-data;name=\"f\";filename=\"a.txt\"\r\n"
                                 "Content-Type: text/plain\r\n\r\nline1\r\nline2\r\n"
                                 "--BB\r\nContent-Disposition: form-data; name=\"k\"\r\n\r\nv\r\n--BB--\r\n";
    // %65 is "e", so the path must match /rec, while the query is also kept raw. In decoded values
    // "+" is a space and %2B a plus sign, so plus signs must be replaced before percent-decoding;
    // the other order would turn b into a space.
    exchange(m_server.port(),
        "POST /r%65c?a=1+2&b=%2B HTTP/1.1\r\nHost: x\r\nCookie: s=1; t=2\r\n"
        "Content-Type: multipart/form-data; boundary=BB\r\nContent-Length: "
            + QByteArray::number(multipart.size()) + "\r\n\r\n" + multipart,
        1);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(), 1, kWait);
    const RecordedRequest request = m_server.lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QStringLiteral("/rec"));
    QCOMPARE(request.rawQuery, QByteArray("a=1+2&b=%2B"));
    QCOMPARE(request.queryValue("a"), QStringLiteral("1 2"));
    QCOMPARE(request.queryValue("b"), QStringLiteral("+"));
    QCOMPARE(request.cookies().value("t"), QStringLiteral("2"));
    QCOMPARE(request.parts.size(), 2);
    QCOMPARE(request.parts.at(0).name, QStringLiteral("f"));
    QCOMPARE(request.parts.at(0).fileName, QStringLiteral("a.txt"));
    QCOMPARE(request.parts.at(0).contentType, QByteArray("text/plain"));
    QCOMPARE(request.parts.at(0).body, QByteArray("line1\r\nline2"));
    QCOMPARE(request.part("k")->body, QByteArray("v"));

    // A chunked request body is recorded without its coding.
    exchange(m_server.port(),
        "POST /rec HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\n\r\n3\r\nx=1\r\n4\r\n&y=2\r\n0\r\n\r\n",
        1);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(), 2, kWait);
    // The chunks of 3 and 4 bytes join to "x=1&y=2".
    QCOMPARE(m_server.lastRequest().body, QByteArray("x=1&y=2"));
    QCOMPARE(m_server.lastRequest().formValue("y"), QStringLiteral("2"));
}

void TestLocalHttpServer::keepAliveAnswersInOrderAndSilentNeverAnswers()
{
    // The first answer is held back for 150 ms, so a server that sent each answer as soon as it
    // was ready would put "fast" first.
    m_server.setResponse("/slow", ScriptedResponse::text("slow").withDelay(150));
    m_server.setResponse("/fast", ScriptedResponse::text("fast"));
    const QByteArray both = exchange(m_server.port(),
        "GET /slow HTTP/1.1\r\nHost: x\r\n\r\nGET /fast HTTP/1.1\r\nHost: x\r\n\r\n", -1, 800);
    // A missing "fast" fails too: its index is -1, and no index of "slow" is below that.
    QVERIFY2(both.indexOf("slow") >= 0 && both.indexOf("slow") < both.indexOf("fast"), both.constData());
    QCOMPARE(m_server.lastRequest().connectionId,
        m_server.requests().at(m_server.requestCount() - 2).connectionId);

    m_server.setResponse("/silent", ScriptedResponse::silent());
    const int before = m_server.requestCount("/silent");
    const QByteArray nothing = exchange(m_server.port(), "GET /silent HTTP/1.1\r\nHost: x\r\n\r\n", -1, 300);
    // Emptiness alone could mean a failed connection; the count below shows that the request did
    // arrive.
    QVERIFY(nothing.isEmpty());
    QCOMPARE(m_server.requestCount("/silent"), before + 1);
}

void TestLocalHttpServer::routesByMethodPrefixAndFallback()
{
    m_server.route("GET", "/m", [](const RecordedRequest&) { return ScriptedResponse::text("get"); });
    m_server.route(
        "POST", "/m", [](const RecordedRequest& r) { return ScriptedResponse::text("post:" + r.body); });
    m_server.routePrefix(
        "/files/", [](const RecordedRequest& r) { return ScriptedResponse::text(r.path.toUtf8()); });
    // /files/big/x matches both prefixes and must reach this handler, whose prefix is the longer
    // one and the later registered. The other handler echoes the path, so the two answers can be
    // told apart.
    m_server.routePrefix("/files/big/", [](const RecordedRequest&) { return ScriptedResponse::ofSize(3); });

    QVERIFY(exchange(m_server.port(), "GET /m HTTP/1.1\r\nHost: x\r\n\r\n", -1, 300).endsWith("\r\n\r\nget"));
    QVERIFY(exchange(m_server.port(), "POST /m HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nhi", -1, 300)
                .endsWith("\r\n\r\npost:hi"));
    QVERIFY(exchange(m_server.port(), "GET /files/a.pdf HTTP/1.1\r\nHost: x\r\n\r\n", -1, 300)
                .endsWith("/files/a.pdf"));
    QVERIFY(exchange(m_server.port(), "GET /files/big/x HTTP/1.1\r\nHost: x\r\n\r\n", -1, 300)
                .endsWith(ScriptedResponse::patternBytes(3)));
    QVERIFY(exchange(m_server.port(), "GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n", -1, 300)
                .startsWith("HTTP/1.1 404"));
}

void TestLocalHttpServer::transportReadsLengthForms_data()
{
    QTest::addColumn<ScriptedResponse>("response");
    QTest::addColumn<QString>("expected");

    // Hex doubles the size to 200 characters and is plain ASCII, so the body survives the trip
    // through QString when it is compared.
    const QByteArray body = ScriptedResponse::patternBytes(100).toHex();
    QTest::newRow("exact") << ScriptedResponse::text(body) << "start,success,finish";
    QTest::newRow("doubled") << ScriptedResponse::text(body).withLength(ScriptedResponse::Length::Doubled)
                             << "start,success,finish";
    QTest::newRow("chunked-slow")
        << ScriptedResponse::text(body).withLength(ScriptedResponse::Length::Chunked).withPieces(64, 20)
        << "start,success,finish";
    QTest::newRow("close-delimited") << ScriptedResponse::text(body).withLength(
        ScriptedResponse::Length::None)
                                     << "start,success,finish";
    // The header promises 400 bytes, 200 come and the connection closes: the transport must report
    // the short body as a failure. The lambda lets the row set closeConnection on the response.
    QTest::newRow("declared-longer-then-closed") << [&] {
        ScriptedResponse response
            = ScriptedResponse::text(body).withLength(ScriptedResponse::Length::Declared, body.size() * 2);
        response.closeConnection = true;
        return response;
    }() << "start,failure:-2,finish";
}

void TestLocalHttpServer::transportReadsLengthForms()
{
    QFETCH(ScriptedResponse, response);
    QFETCH(QString, expected);
    m_server.setResponse("/t", response);
    NetWorkReplyHolder* holder = HttpMgr::instance()->get(m_server.url("/t"), {}, 0);
    ReplyRecorder recorder(holder);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), kWait);
    QCOMPARE(recorder.joined(), expected);
    // The failure row has no complete body to compare. value(0) yields an empty string when none
    // was recorded, so the check fails instead of reading past the end.
    if (expected.contains("success"))
        QCOMPARE(recorder.bodies.value(0).toLatin1(), response.body);
    delete holder;
}

void TestLocalHttpServer::downloadRequestAsksForIdentityAndFollowsRedirects()
{
    m_server.setResponse("/dl/old", ScriptedResponse::redirect(m_server.url("/dl/file.bin")));
    m_server.setResponse("/dl/file.bin", ScriptedResponse::ofSize(5000));
    QNetworkReply* reply = HttpMgr::instance()->issueDownloadRequest(m_server.url("/dl/old"));
    QVERIFY(reply);
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kWait);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->readAll(), ScriptedResponse::patternBytes(5000));
    // The header is looked up on the redirected request, so it must be carried over to the second
    // URL. "identity" asks for the bytes without a content coding, such as gzip.
    QCOMPARE(m_server.requestsTo("/dl/file.bin").value(0).header("Accept-Encoding"), QByteArray("identity"));
    delete reply;
}

QTEST_MAIN(TestLocalHttpServer)
#include "test_localhttpserver.moc"
