// HttpMgr and its reply handles against the local HTTP server on loopback: the order of signals for
// every way a request can end, time-outs, aborts, parameter encoding, redirects, multipart uploads,
// the session cookie, and that no secret used here ever reaches a log line or the action log.
#include "mgr/actionlog.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/http/httpmgr.h"
#include "mgr/http/networkreplyholder.h"
#include "standin-server/localhttpserver.h"
#include "support/logcollector.h"
#include "support/replyrecorder.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The longest wait in milliseconds for a request to end. It has to stay well above the scripted
// delays and time-outs, the largest of which is 900.
const int kWait = 5000;

// Secrets that the requests and replies below carry; none may show up in any log line.
const char* const kPassword = "pw-Secret-7781";
const char* const kPasswordHash = "5f933566e6a228758725650790720349";
const char* const kToken = "tok-Secret-5512";
const char* const kUrlToken = "urltok-Secret-9034";
// Two different session values are needed so that sessionCookieCapturedAndReplaced() can tell a
// kept session from a replaced one.
const char* const kSession1 = "sess-Secret-1111";
const char* const kSession2 = "sess-Secret-2222";
const char* const kSigKey = "sigkey-Secret-3141";
const char* const kMediaKey = "mediakey-Secret-2718";
const char* const kTxSig = "txsig-Secret-1618";
const char* const kLoginReplyId = "loginid-Secret-4242";

// Both keys sit two levels deep, under "data" and "agorainfo", so a mask that looked at top-level
// fields alone would miss them. The leading QByteArray is what makes the + operators join text, as
// two plain literals cannot be added.
QByteArray classInfoReply()
{
    return QByteArray(R"({"errorCode":200,"errorMsg":"Get data succeed","data":{"class_id":"c1",)")
        + R"("agorainfo":{"sig_key":")" + kSigKey + R"(","media_key":")" + kMediaKey
        + R"(","record_key":"rk","expired_time":3600}}})";
}

} // namespace

// A test scripts a response on m_server, starts a request through the HttpMgr singleton and
// attaches a ReplyRecorder, which turns the handle's signals into one string such as
// "start,raw,success,finish". NetWorkReplyHolder reports how the transfer itself went;
// EntityNetworkReplyHolder wraps it and also judges the errorCode in the body. HttpMgr keeps its
// session and cookies from one test to the next, and cleanupTestCase() searches the log of the
// whole run, so the tests are not fully independent.
class TestHttp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void outcomeTable_data();
    void outcomeTable();
    void requestWithoutTransferEndsInPostedFailure();
    void timeoutThenLateAnswer();
    void answerBeforeTimeoutIsSuccessAndTimerDoesNothing();
    void abortBeforeStart();
    void abortWhileRunningAndAfterEnd();
    void autoDeleteAfterEveryEnd_data();
    void autoDeleteAfterEveryEnd();
    void rawHolderReportsProgressAndStatusFailures();
    void receiverDeletesOrAbortsInsideASignal_data();
    void receiverDeletesOrAbortsInsideASignal();

    void parametersLeaveInKeyOrder();
    void valuesArriveUnchanged_data();
    void valuesArriveUnchanged();
    void getQueryKeptOrReplaced();
    void redirectFollowedForGetOnly();
    void multipartPartsAndContentTypes();
    void contentTypeBySuffix_data();
    void contentTypeBySuffix();
    void uploadOfUnreadableFileFails();
    void sessionCookieCapturedAndReplaced();
    void secretsMaskedInLogLines();

private:
    EntityNetworkReplyHolder* apiGet(
        const QString& path, const QMap<QString, QString>& params = {}, int timeoutMs = 0);
    QString actionLogText() const;

    LocalHttpServer m_server;
    QTemporaryDir m_dir;
    QString m_actionLogPath;
    // Renewed before each test and handed to each API handle as its receiver.
    QObject* m_receiver = nullptr;
};

// Wraps the raw handle of a GET in an API handle. No signal has been emitted when it returns, so
// the caller can still connect to all of them. A time-out of 0 is passed where the test is not
// about time-outs.
EntityNetworkReplyHolder* TestHttp::apiGet(
    const QString& path, const QMap<QString, QString>& params, int timeoutMs)
{
    return new EntityNetworkReplyHolder(
        m_receiver, HttpMgr::instance()->get(m_server.url(path), params, timeoutMs));
}

// Reads the whole file afresh on each call. Tests keep the text from before a request and cut that
// length off the later text, which leaves just the entries the request added. A file that cannot
// be opened reads as empty.
QString TestHttp::actionLogText() const
{
    QFile file(m_actionLogPath);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void TestHttp::initTestCase()
{
    // Comes first so that lines logged while the action log, the server and HttpMgr start up are
    // collected as well.
    LogCollector::install();
    QVERIFY(m_dir.isValid());
    m_actionLogPath = m_dir.filePath(QStringLiteral("test.action.log"));
    QVERIFY(ActionLog::instance()->init(m_actionLogPath));
    QVERIFY(m_server.start());
    HttpMgr::instance()->init();
}

void TestHttp::init()
{
    // Null before the first test, where delete does nothing.
    delete m_receiver;
    m_receiver = new QObject(this);
    // Drops the recorded requests but not the scripted responses: redirectFollowedForGetOnly()
    // calls it halfway and still gets its redirect afterwards.
    m_server.clearRequests();
    // Without this, the "really timeout" line logged by timeoutThenLateAnswer() could still be
    // found by the test after it, which requires that line to be absent.
    LogCollector::clear();
}

void TestHttp::cleanupTestCase()
{
    // Deleted before the scan, so that anything logged while the receiver goes away is searched
    // too.
    delete m_receiver;
    m_receiver = nullptr;
    const QStringList secrets = {kPassword, kPasswordHash, kToken, kUrlToken, kSession1, kSession2, kSigKey,
        kMediaKey, kTxSig, kLoginReplyId};
    // The action log is a file of its own, so it is named here to be searched along with the
    // collected lines.
    const QStringList leaks = LogCollector::linesWithSecrets(secrets, {m_actionLogPath});
    QVERIFY2(leaks.isEmpty(), qPrintable(QStringLiteral("secrets in log lines:\n") + leaks.join('\n')));
    // The scan must have seen real traffic to mean anything.
    QVERIFY(LogCollector::allLines().size() > 100);
}

// Each row gives a scripted answer, the exact signal sequence and a piece of the expected
// action-log entry. A failure is written as "failure:code:message". "raw" stands for a transfer
// that succeeded, before the body is judged, so rows with a transport or HTTP error have none.
void TestHttp::outcomeTable_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<ScriptedResponse>("response");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("actionInfo"); // empty: no action-log entry

    QTest::newRow("success") << "/PcClass/classInfo"
                             << ScriptedResponse::json(R"({"errorCode":200,"errorMsg":"ok"})")
                             << "start,raw,success,finish"
                             << "";
    // An errorCode sent as the text "200" counts just like the number.
    QTest::newRow("success-code-as-text")
        << "/a/ok" << ScriptedResponse::json(R"({"errorCode":"200","errorMsg":"ok"})")
        << "start,raw,success,finish"
        << "";
    // The entry's name is the URL path with slashes turned into underscores, so /PcClass/classIo
    // becomes PcClass_classIo, followed by "_failure" and the reply's body.
    QTest::newRow("refusal") << "/PcClass/classIo"
                             << ScriptedResponse::json(R"({"errorCode":404,"errorMsg":"x"})")
                             << "start,raw,failure:404:x,finish"
                             << R"(PcClass_classIo_failure,{"errorCode":404)";
    // A missing errorCode reads as 0, which is not 200, so the reply is a failure even though HTTP
    // succeeded. The message is still taken from the body.
    QTest::newRow("no-errorCode") << "/a/noCode" << ScriptedResponse::json(R"({"errorMsg":"m"})")
                                  << "start,raw,failure:0:m,finish"
                                  << "a_noCode_failure";
    // A body that is not JSON gives code 0 and an empty message; the log entry keeps the page
    // itself, which shows what answered in place of the API.
    QTest::newRow("html-page") << "/a/html" << ScriptedResponse::text("<html>busy</html>", 200, "text/html")
                               << "start,raw,failure:0:,finish"
                               << "a_html_failure,<html>busy</html>";
    QTest::newRow("empty-body") << "/a/empty" << ScriptedResponse::json("") << "start,raw,failure:0:,finish"
                                << "a_empty_failure";
    // The body claims 200 but is not consulted, because the HTTP status has already failed the
    // transfer. The code is Qt's network error negated: ContentNotFoundError is 203, hence -203.
    QTest::newRow("http-404") << "/a/missing" << ScriptedResponse::json(R"({"errorCode":200})", 404)
                              << "start,failure:-203:failed,finish"
                              << "a_missing_failure,{errorCode:-203}";
    // Qt reports status 500 as InternalServerError, 401, so the -401 here has nothing to do with
    // HTTP status 401.
    QTest::newRow("http-500") << "/a/broken" << ScriptedResponse::text("oops", 500)
                              << "start,failure:-401:failed,finish"
                              << "a_broken_failure,{errorCode:-401}";
    // Pieces of 5 bytes split the JSON in the middle of its tokens, so this passes only if the
    // body is judged after it has arrived completely.
    QTest::newRow("chunked-success") << "/a/chunked"
                                     << ScriptedResponse::json(R"({"errorCode":200,"errorMsg":"chunked"})")
                                            .withLength(ScriptedResponse::Length::Chunked)
                                            .withPieces(5, 0)
                                     << "start,raw,success,finish"
                                     << "";
    // The connection ends after 4 bytes of the body, which Qt reports as RemoteHostClosedError, 2.
    // The lambda is there to set a field in the middle of the row's expression.
    QTest::newRow("cut-body") << "/a/cut" <<
        [] {
            ScriptedResponse response = ScriptedResponse::json(R"({"errorCode":200})");
            response.cutAfter = 4;
            return response;
        }() << "start,failure:-2:failed,finish"
                              << "a_cut_failure,{errorCode:-2}";
}

void TestHttp::outcomeTable()
{
    QFETCH(QString, path);
    QFETCH(ScriptedResponse, response);
    QFETCH(QString, expected);
    QFETCH(QString, actionInfo);

    m_server.setResponse(path, response);
    const QString logBefore = actionLogText();
    EntityNetworkReplyHolder* holder = apiGet(path);
    ReplyRecorder recorder(holder);
    // A signal emitted inside the creating call would be lost, since nobody could have connected
    // yet. Handles therefore post their first signal, and this check guards that.
    QVERIFY2(recorder.events.isEmpty(), "nothing may be emitted during the call that creates the handle");
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), kWait);
    QTest::qWait(50); // nothing may follow the end
    QCOMPARE(recorder.joined(), expected);
    const QString newEntries = actionLogText().mid(logBefore.size());
    if (actionInfo.isEmpty())
        QVERIFY2(newEntries.isEmpty(), qPrintable(newEntries));
    else
        QVERIFY2(newEntries.contains(actionInfo), qPrintable(newEntries));
}

void TestHttp::requestWithoutTransferEndsInPostedFailure()
{
    // The API handle of a request that got no transfer must not leave its caller waiting.
    auto* holder = new EntityNetworkReplyHolder(m_receiver, nullptr);
    ReplyRecorder recorder(holder);
    QVERIFY(recorder.events.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), kWait);
    // -99 is Qt's UnknownNetworkError negated, used here because there is no transfer that could
    // name an error.
    QCOMPARE(recorder.joined(), QStringLiteral("start,failure:-99:failed,finish"));

    // The same for a raw handle made without a transfer.
    auto* raw = new NetWorkReplyHolder(nullptr, m_server.url("/x/none"), 1000);
    ReplyRecorder rawRecorder(raw);
    QTRY_VERIFY_WITH_TIMEOUT(rawRecorder.ended(), kWait);
    QCOMPARE(rawRecorder.joined(), QStringLiteral("start,failure:-99,finish"));
    // Raw handles used on their own are deleted by the tests that made them, as no receiver was
    // given to them.
    delete raw;
}

// The server answers after 900 ms and the time-out is 300 ms. The handle then reports failure -4,
// Qt's TimeoutError negated, and closes with "abort" in place of "finish", so a caller that cleans
// up on finish alone would miss this end.
void TestHttp::timeoutThenLateAnswer()
{
    m_server.setResponse("/PcClass/slow", ScriptedResponse::json(R"({"errorCode":200})").withDelay(900));
    const QString logBefore = actionLogText();
    EntityNetworkReplyHolder* holder = apiGet("/PcClass/slow", {}, 300);
    ReplyRecorder recorder(holder);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), kWait);
    QCOMPARE(recorder.joined(), QStringLiteral("start,failure:-4:failed,abort"));
    // The late answer changes nothing.
    QTest::qWait(1000);
    QCOMPARE(recorder.joined(), QStringLiteral("start,failure:-4:failed,abort"));
    const QString newEntries = actionLogText().mid(logBefore.size());
    // A time-out emits both a failure and an abort signal, yet it must leave a single log entry,
    // written in the abort form.
    QCOMPARE(newEntries.count(QStringLiteral("PcClass_slow_failure,{abort:true}")), 1);
    QVERIFY(LogCollector::contains("timeout:reply is running, really timeout"));
}

void TestHttp::answerBeforeTimeoutIsSuccessAndTimerDoesNothing()
{
    // The answer comes in before the time-out; when the timer fires it finds the transfer ended
    // and leaves it alone.
    m_server.setResponse("/a/quick", ScriptedResponse::json(R"({"errorCode":200})").withDelay(100));
    EntityNetworkReplyHolder* holder = apiGet("/a/quick", {}, 400);
    ReplyRecorder recorder(holder);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), kWait);
    // The request ends after about 100 ms but the timer fires at 400. Waiting for the timer's own
    // log line makes sure that the checks below run after it fired.
    QTRY_VERIFY_WITH_TIMEOUT(LogCollector::contains("timeout:onTimeout"), kWait);
    QTest::qWait(20);
    QCOMPARE(recorder.joined(), QStringLiteral("start,raw,success,finish"));
    QVERIFY(!LogCollector::contains("really timeout"));
}

void TestHttp::abortBeforeStart()
{
    m_server.setResponse("/a/silent", ScriptedResponse::silent());
    const QString logBefore = actionLogText();
    EntityNetworkReplyHolder* holder = apiGet("/a/silent");
    ReplyRecorder recorder(holder);
    // Called in the same turn as the creation, while the start event is still queued.
    holder->abort();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), kWait);
    QTest::qWait(50);
    // The start event is still received, as the log line checked next shows, but the aborted
    // handle no longer passes it on. The recorder therefore sees "abort" without a "start" before
    // it.
    QCOMPARE(recorder.joined(), QStringLiteral("abort"));
    QVERIFY(LogCollector::contains("recv EVENT_TYPE_ON_START"));
    QVERIFY(LogCollector::lines().contains("abort"));
    QCOMPARE(actionLogText().mid(logBefore.size()).count("a_silent_failure,{abort:true}"), 1);
}

void TestHttp::abortWhileRunningAndAfterEnd()
{
    m_server.setResponse("/a/silent", ScriptedResponse::silent());
    EntityNetworkReplyHolder* running = apiGet("/a/silent");
    ReplyRecorder runningRecorder(running);
    // Once the server has recorded the request, the transfer is surely running, which is the case
    // this half is about.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount("/a/silent"), 1, kWait);
    QCOMPARE(runningRecorder.joined(), QStringLiteral("start"));
    running->abort();
    QVERIFY2(runningRecorder.joined() == "start", "the abort signal is posted, never emitted inside abort()");
    QTRY_VERIFY_WITH_TIMEOUT(runningRecorder.ended(), kWait);
    QTest::qWait(50);
    QCOMPARE(runningRecorder.joined(), QStringLiteral("start,abort"));

    m_server.setResponse("/a/done", ScriptedResponse::json(R"({"errorCode":200})"));
    EntityNetworkReplyHolder* done = apiGet("/a/done");
    ReplyRecorder doneRecorder(done);
    QTRY_VERIFY_WITH_TIMEOUT(doneRecorder.ended(), kWait);
    done->abort();
    // ended() has been true since "finish" and cannot be used to wait here, so the abort event
    // itself is counted. Receivers have to cope with an abort that follows a finish.
    QTRY_COMPARE_WITH_TIMEOUT(doneRecorder.events.count("abort"), 1, kWait);
    QTest::qWait(50);
    QCOMPARE(doneRecorder.joined(), QStringLiteral("start,raw,success,finish,abort"));
}

// The silent response gives no answer, so in the last two rows the end can come only from the 200
// ms time-out or from the abort.
void TestHttp::autoDeleteAfterEveryEnd_data()
{
    QTest::addColumn<ScriptedResponse>("response");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<bool>("abortAtOnce");

    QTest::newRow("finished") << ScriptedResponse::json(R"({"errorCode":200})") << 0 << false;
    QTest::newRow("failed") << ScriptedResponse::text("gone", 404) << 0 << false;
    QTest::newRow("timed-out") << ScriptedResponse::silent() << 200 << false;
    QTest::newRow("aborted") << ScriptedResponse::silent() << 0 << true;
}

void TestHttp::autoDeleteAfterEveryEnd()
{
    QFETCH(ScriptedResponse, response);
    QFETCH(int, timeoutMs);
    QFETCH(bool, abortAtOnce);

    m_server.setResponse("/a/auto", response);
    // QPointer turns null by itself when the handle is destroyed, which is how the test sees the
    // deletion without touching freed memory.
    QPointer<EntityNetworkReplyHolder> holder = apiGet("/a/auto", {}, timeoutMs);
    holder->setAutoDelete(true);
    ReplyRecorder recorder(holder);
    if (abortAtOnce)
        holder->abort();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), kWait);
    // Waited for separately, because the handle may still exist for a moment after its last
    // signal.
    QTRY_VERIFY_WITH_TIMEOUT(holder.isNull(), kWait);
    QVERIFY(m_receiver); // the receiver lives on
}

void TestHttp::rawHolderReportsProgressAndStatusFailures()
{
    // A slow body in pieces gives progress between start and the end; a refused connection is -1.
    m_server.setResponse("/a/slowbody", ScriptedResponse::ofSize(4000).withPieces(1000, 30));
    NetWorkReplyHolder* raw = HttpMgr::instance()->get(m_server.url("/a/slowbody"), {}, 0);
    ReplyRecorder recorder(raw);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), kWait);
    // The raw handle has no "raw" step and its "success" means just that the transfer worked; the
    // API handle turns this into its own raw signal before it looks at the body.
    QCOMPARE(recorder.joined(), QStringLiteral("start,success,finish"));
    QVERIFY(recorder.progressCount >= 1);
    // Compares lengths, not contents. value(0) gives an empty string when no body was recorded, so
    // that case fails the comparison instead of reading past the end.
    QCOMPARE(recorder.bodies.value(0).toLatin1().size(),
        QString::fromLatin1(ScriptedResponse::patternBytes(4000)).toLatin1().size());
    delete raw;

    // Nothing listens on this port, so the connection is refused, which is Qt's error 1 and
    // becomes -1.
    const QString refusedUrl
        = QStringLiteral("http://127.0.0.1:%1/a/refused").arg(LocalHttpServer::unusedPort());
    NetWorkReplyHolder* refused = HttpMgr::instance()->get(refusedUrl, {}, 0);
    ReplyRecorder refusedRecorder(refused);
    QTRY_VERIFY_WITH_TIMEOUT(refusedRecorder.ended(), kWait);
    QCOMPARE(refusedRecorder.joined(), QStringLiteral("start,failure:-1,finish"));
    delete refused;
}

// Deleting cuts the sequence right after the signal in which it happens. Aborting there adds just
// "abort": in the abort-on-raw row, neither success nor finish follows although the answer was
// good.
void TestHttp::receiverDeletesOrAbortsInsideASignal_data()
{
    QTest::addColumn<ScriptedResponse>("response");
    QTest::addColumn<QString>("signalName");
    QTest::addColumn<bool>("deleteIt"); // else abort it
    QTest::addColumn<QString>("expected");

    const ScriptedResponse ok = ScriptedResponse::json(R"({"errorCode":200})");
    const ScriptedResponse refused = ScriptedResponse::json(R"({"errorCode":500,"errorMsg":"r"})");
    const ScriptedResponse notFound = ScriptedResponse::text("no", 404);
    QTest::newRow("delete-on-start") << ok << "start" << true << "start";
    QTest::newRow("delete-on-raw") << ok << "raw" << true << "start,raw";
    QTest::newRow("delete-on-success") << ok << "success" << true << "start,raw,success";
    QTest::newRow("delete-on-refusal") << refused << "failure" << true << "start,raw,failure:500:r";
    QTest::newRow("delete-on-transport-failure")
        << notFound << "failure" << true << "start,failure:-203:failed";
    QTest::newRow("abort-on-raw") << ok << "raw" << false << "start,raw,abort";
    QTest::newRow("abort-on-success") << ok << "success" << false << "start,raw,success,abort";
    QTest::newRow("abort-on-transport-failure")
        << notFound << "failure" << false << "start,failure:-203:failed,abort";
}

void TestHttp::receiverDeletesOrAbortsInsideASignal()
{
    // After an abort only the abort signal may follow; after a delete nothing, and no crash.
    QFETCH(ScriptedResponse, response);
    QFETCH(QString, signalName);
    QFETCH(bool, deleteIt);
    QFETCH(QString, expected);

    m_server.setResponse("/a/inside", response);
    QPointer<EntityNetworkReplyHolder> holder = apiGet("/a/inside");
    ReplyRecorder recorder(holder);
    // Captures the QPointer by reference, so it works on the handle the test holds and the test
    // sees the null after a delete.
    auto act = [&holder, deleteIt] {
        if (deleteIt)
            delete holder.data();
        else
            holder->abort();
    };
    // Qt calls slots in the order they were connected. The recorder connected first and so has
    // written down the event before act destroys the handle; with the order reversed, that event
    // would be missing.
    if (signalName == "start")
        connect(holder, &EntityNetworkReplyHolder::signal_onStart, this, act);
    else if (signalName == "raw")
        connect(holder, &EntityNetworkReplyHolder::signal_onRawSuccess, this, act);
    else if (signalName == "success")
        connect(holder, &EntityNetworkReplyHolder::signal_onSuccess, this, act);
    else
        connect(holder, &EntityNetworkReplyHolder::signal_onFailure, this, act);
    // A deleted handle sends no end signal, so ended() is no help. The test waits for the last
    // expected event, for example "failure:500:r", and the pause after it catches anything that
    // wrongly follows.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.events.endsWith(expected.split(',').last()), kWait);
    QTest::qWait(100);
    QCOMPARE(recorder.joined(), expected);
    QCOMPARE(holder.isNull(), deleteIt);
}

void TestHttp::parametersLeaveInKeyOrder()
{
    m_server.setResponse("/a/params", ScriptedResponse::json(R"({"errorCode":200})"));
    QMap<QString, QString> params;
    // Inserted against key order. QMap iterates sorted by key, so "cid" leaves before
    // "client_local_ts", as "i" sorts before "l".
    params.insert("client_local_ts", "1");
    params.insert("cid", "42");
    // A handle may be deleted in the very turn it was made. The same request is then made again,
    // and that second one is checked.
    delete HttpMgr::instance()->get(m_server.url("/a/params"), params, 0);
    NetWorkReplyHolder* get = HttpMgr::instance()->get(m_server.url("/a/params"), params, 0);
    ReplyRecorder getRecorder(get);
    QTRY_VERIFY_WITH_TIMEOUT(getRecorder.ended(), kWait);
    QCOMPARE(m_server.lastRequest().method, QByteArray("GET"));
    QCOMPARE(m_server.lastRequest().rawQuery, QByteArray("cid=42&client_local_ts=1"));
    delete get;

    // Listed from "version" down to "os", the reverse of the order expected in the form body.
    QMap<QString, QString> login {{"version", "1.8.1.9"}, {"username", "u"}, {"source", "15"},
        {"sdk_type", "2"}, {"password", kPasswordHash}, {"os", "linux"}};
    NetWorkReplyHolder* post = HttpMgr::instance()->post(m_server.url("/a/params"), login, 0);
    ReplyRecorder postRecorder(post);
    QTRY_VERIFY_WITH_TIMEOUT(postRecorder.ended(), kWait);
    const RecordedRequest request = m_server.lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QStringList keys;
    for (const auto& item : request.formItems)
        keys << item.first;
    QCOMPARE(keys, QStringList({"os", "password", "sdk_type", "source", "username", "version"}));
    QCOMPARE(request.formValue("password"), QString(kPasswordHash));
    delete post;
}

// Each value has to survive encoding and decoding. "a+b" needs its plus escaped, or the server
// reads a blank; "%2B" needs its percent sign escaped, or it arrives as "+"; and an empty value
// must still be sent as an item.
void TestHttp::valuesArriveUnchanged_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("form-plus") << "a+b";
    QTest::newRow("blank") << "a b";
    QTest::newRow("double-encoded-plus") << "%2B";
    QTest::newRow("delimiters") << "x&y=z;w#f?g/h";
    QTest::newRow("non-ascii") << QString::fromUtf8("\xe4\xbd\xa0\xe5\xa5\xbd \xc3\xa9");
    QTest::newRow("empty") << "";
}

void TestHttp::valuesArriveUnchanged()
{
    // One table drives both encoders: the query of a GET and the form body of a POST, as a server
    // that reads "+" as a blank decodes them.
    QFETCH(QString, value);
    m_server.setResponse("/a/echo", ScriptedResponse::json(R"({"errorCode":200})"));
    // The plus in "k+ey" checks that names are encoded as well as values. It sorts before "q",
    // which fixes the positions checked below.
    const QMap<QString, QString> params {{"q", value}, {"k+ey", "v"}};
    for (const bool usePost : {false, true}) {
        NetWorkReplyHolder* holder = usePost ? HttpMgr::instance()->post(m_server.url("/a/echo"), params, 0)
                                             : HttpMgr::instance()->get(m_server.url("/a/echo"), params, 0);
        ReplyRecorder recorder(holder);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), kWait);
        const RecordedRequest request = m_server.lastRequest();
        const auto& items = usePost ? request.formItems : request.queryItems;
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0), qMakePair(QStringLiteral("k+ey"), QStringLiteral("v")));
        QCOMPARE(items.at(1), qMakePair(QStringLiteral("q"), value));
        delete holder;
    }
}

// Parameters replace a query already in the URL, they are not merged with it: with a=1 given,
// keep=1&b=2 is gone from the request. With no parameters, the URL's own query is sent unchanged.
// In both cases getUrl() returns the URL as the caller gave it, not the one that was sent.
void TestHttp::getQueryKeptOrReplaced()
{
    m_server.setResponse("/a/query", ScriptedResponse::json(R"({"errorCode":200})"));
    NetWorkReplyHolder* kept = HttpMgr::instance()->get(m_server.url("/a/query?keep=1&b=2"), {}, 0);
    ReplyRecorder keptRecorder(kept);
    QTRY_VERIFY_WITH_TIMEOUT(keptRecorder.ended(), kWait);
    QCOMPARE(m_server.lastRequest().rawQuery, QByteArray("keep=1&b=2"));
    QCOMPARE(kept->getUrl(), m_server.url("/a/query?keep=1&b=2"));
    delete kept;

    NetWorkReplyHolder* replaced
        = HttpMgr::instance()->get(m_server.url("/a/query?keep=1&b=2"), {{"a", "1"}}, 0);
    ReplyRecorder replacedRecorder(replaced);
    QTRY_VERIFY_WITH_TIMEOUT(replacedRecorder.ended(), kWait);
    QCOMPARE(m_server.lastRequest().rawQuery, QByteArray("a=1"));
    QCOMPARE(replaced->getUrl(), m_server.url("/a/query?keep=1&b=2"));
    delete replaced;
}

void TestHttp::redirectFollowedForGetOnly()
{
    m_server.setResponse("/a/moved", ScriptedResponse::redirect(m_server.url("/a/target")));
    m_server.setResponse("/a/target", ScriptedResponse::json(R"({"errorCode":200,"errorMsg":"target"})"));

    NetWorkReplyHolder* get = HttpMgr::instance()->get(m_server.url("/a/moved"), {}, 0);
    ReplyRecorder getRecorder(get);
    QTRY_VERIFY_WITH_TIMEOUT(getRecorder.ended(), kWait);
    QCOMPARE(getRecorder.joined(), QStringLiteral("start,success,finish"));
    QVERIFY(getRecorder.bodies.value(0).contains("target"));
    QCOMPARE(m_server.requestCount("/a/target"), 1);
    delete get;

    // Removes the GET's visit to the target, so that the count of 0 below speaks for the POST
    // alone.
    m_server.clearRequests();
    NetWorkReplyHolder* post = HttpMgr::instance()->post(m_server.url("/a/moved"), {{"a", "1"}}, 0);
    ReplyRecorder postRecorder(post);
    QTRY_VERIFY_WITH_TIMEOUT(postRecorder.ended(), kWait);
    QCOMPARE(postRecorder.joined(), QStringLiteral("start,success,finish"));
    // For a POST the redirect answer is itself the result: it counts as a success and its own body
    // is delivered, so a caller cannot take success as proof that the target was reached.
    QCOMPARE(postRecorder.bodies.value(0), QStringLiteral("redirected"));
    QCOMPARE(m_server.requestCount("/a/target"), 0);
    delete post;
}

void TestHttp::multipartPartsAndContentTypes()
{
    const QString filePath = m_dir.filePath("photo.JPG");
    QFile file(filePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray content = ScriptedResponse::patternBytes(3000);
    file.write(content);
    // Closing writes buffered data to disk, so that the upload reads all 3000 bytes.
    file.close();

    m_server.setResponse("/Public/chatPic", ScriptedResponse::json(R"({"errorCode":200})"));
    // The chatPic value is the single control character with code 1, not the digit "1", and has to
    // arrive as that one byte.
    const QMap<QString, QString> params {
        {"source", "15"}, {"file_name", "photo"}, {"chatPic", QString(QChar(1))}};
    NetWorkReplyHolder* holder
        = HttpMgr::instance()->upload(m_server.url("/Public/chatPic"), "upfile", filePath, params);
    ReplyRecorder recorder(holder);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), kWait);
    QCOMPARE(recorder.joined(), QStringLiteral("start,success,finish"));
    delete holder;

    const RecordedRequest request = m_server.lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QVERIFY(request.header("Content-Type").startsWith("multipart/form-data"));
    // One file part and three text parts. The file comes first, and the text parts follow in key
    // order, which is why the loop compares name i with part i + 1.
    QCOMPARE(request.parts.size(), 4);
    // The comparison is byte for byte: the file part's header has no blanks after its semicolons,
    // while the text parts have one. The suffix keeps its upper case in the file name, yet the
    // type is still found.
    QCOMPARE(request.parts.at(0).contentDisposition,
        QByteArray(R"(form-data;name="upfile";filename="photo.JPG")"));
    QCOMPARE(request.parts.at(0).contentType, QByteArray("image/jpeg"));
    QCOMPARE(request.parts.at(0).body, content);
    const QStringList textNames {"chatPic", "file_name", "source"};
    for (int i = 0; i < textNames.size(); ++i) {
        const RecordedPart& part = request.parts.at(i + 1);
        QCOMPARE(
            part.contentDisposition, QStringLiteral("form-data; name=\"%1\"").arg(textNames.at(i)).toUtf8());
        QVERIFY(part.contentType.isEmpty());
        QCOMPARE(part.body, params.value(textNames.at(i)).toLocal8Bit());
    }
}

// The suffix is what follows the last dot, in any letter case, so "a.b.png" counts as png. A name
// without a dot and one that ends in a dot both count as having no suffix, which logs a different
// line from an unknown suffix.
void TestHttp::contentTypeBySuffix_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QString>("criticalLine"); // empty: none expected

    QTest::newRow("upper-case-jpg") << "photo.JPG"
                                    << "image/jpeg"
                                    << "";
    QTest::newRow("png") << "a.b.png"
                         << "image/png"
                         << "";
    QTest::newRow("zip") << "logs.zip"
                         << "application/zip"
                         << "";
    QTest::newRow("unknown") << "notes.bmp"
                             << "application/octet-stream"
                             << "can't find content type with suffix:bmp";
    QTest::newRow("no-dot") << "README"
                            << "application/octet-stream"
                            << "no suffix";
    QTest::newRow("trailing-dot") << "name."
                                  << "application/octet-stream"
                                  << "no suffix";
}

void TestHttp::contentTypeBySuffix()
{
    QFETCH(QString, fileName);
    QFETCH(QString, contentType);
    QFETCH(QString, criticalLine);
    // The folder is made up, since the type is worked out from the name alone and no file has to
    // exist.
    QCOMPARE(HttpMgr::instance()->guessFileContentType("/some/folder/" + fileName), contentType);
    if (!criticalLine.isEmpty())
        QVERIFY(LogCollector::lines().contains(criticalLine));
}

// An unreadable file still yields a handle, and the failure is posted like any other, so callers
// need no special case. The code is -203, the same as for HTTP 404, though here the request never
// reaches the server.
void TestHttp::uploadOfUnreadableFileFails()
{
    m_server.setResponse("/Public/pcLogUpload", ScriptedResponse::json(R"({"errorCode":200})"));
    NetWorkReplyHolder* holder = HttpMgr::instance()->upload(
        m_server.url("/Public/pcLogUpload"), "appLog", m_dir.filePath("missing.zip"), {{"source", "15"}});
    auto* entity = new EntityNetworkReplyHolder(m_receiver, holder);
    ReplyRecorder recorder(entity);
    QVERIFY(recorder.events.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), kWait);
    QCOMPARE(recorder.joined(), QStringLiteral("start,failure:-203:failed,finish"));
    QVERIFY(LogCollector::lines().contains("open file failed"));
    // Gives a stray request time to arrive before the count is read.
    QTest::qWait(50);
    QCOMPARE(m_server.requestCount("/Public/pcLogUpload"), 0);
}

void TestHttp::sessionCookieCapturedAndReplaced()
{
    HttpMgr* mgr = HttpMgr::instance();
    // HttpMgr outlives the single test, so a session left by an earlier one is cleared first.
    mgr->setPhpSessionId(QString());

    // Lower-case name from the response.
    m_server.setResponse("/s/first",
        ScriptedResponse::json(R"({"errorCode":200})")
            .withCookie(QByteArray("phpsessid=") + kSession1 + "; path=/"));
    NetWorkReplyHolder* first = mgr->get(m_server.url("/s/first"), {}, 0);
    ReplyRecorder firstRecorder(first);
    QTRY_VERIFY_WITH_TIMEOUT(firstRecorder.ended(), kWait);
    // The session is recognised under the lower-case name here and under the upper-case one
    // further down, so the cookie's name is compared without regard to case.
    QCOMPARE(mgr->getPhpSessionId(), QString(kSession1));
    delete first;

    // The cookie store sends it back; a request that carries it and gets none keeps the value.
    m_server.setResponse("/s/plain", ScriptedResponse::json(R"({"errorCode":200})"));
    NetWorkReplyHolder* plain = mgr->get(m_server.url("/s/plain"), {}, 0);
    ReplyRecorder plainRecorder(plain);
    QTRY_VERIFY_WITH_TIMEOUT(plainRecorder.ended(), kWait);
    QCOMPARE(m_server.lastRequest().cookies().value("phpsessid"), QString(kSession1));
    QCOMPARE(mgr->getPhpSessionId(), QString(kSession1));
    delete plain;

    // An error answer captures nothing.
    m_server.setResponse("/s/error",
        ScriptedResponse::text("no", 404).withCookie(QByteArray("PHPSESSID=") + kSession2 + "; path=/other"));
    // The cookie's path "/other" also keeps the cookie store from sending it to the /s/ addresses
    // used next.
    NetWorkReplyHolder* error = mgr->get(m_server.url("/s/error"), {}, 0);
    ReplyRecorder errorRecorder(error);
    QTRY_VERIFY_WITH_TIMEOUT(errorRecorder.ended(), kWait);
    QCOMPARE(mgr->getPhpSessionId(), QString(kSession1));
    delete error;

    // A later response that sets a new one replaces it (the response wins over the request).
    m_server.setResponse("/s/second",
        ScriptedResponse::json(R"({"errorCode":200})")
            .withCookie(QByteArray("PHPSESSID=") + kSession2 + "; path=/"));
    // A POST this time, which shows that the session is captured from answers to both methods.
    NetWorkReplyHolder* second = mgr->post(m_server.url("/s/second"), {}, 0);
    ReplyRecorder secondRecorder(second);
    QTRY_VERIFY_WITH_TIMEOUT(secondRecorder.ended(), kWait);
    QCOMPARE(mgr->getPhpSessionId(), QString(kSession2));
    delete second;

    // The access manager ends with its application cycle; the cookie store does not.
    delete mgr->networkAccessManager();
    // The request after the deletion must work through a new access manager and still carry the
    // session cookie, so the cookies cannot belong to the manager that was deleted.
    NetWorkReplyHolder* nextCycle = mgr->get(m_server.url("/s/plain"), {}, 0);
    ReplyRecorder nextCycleRecorder(nextCycle);
    QTRY_VERIFY_WITH_TIMEOUT(nextCycleRecorder.ended(), kWait);
    QCOMPARE(m_server.lastRequest().cookies().value("PHPSESSID"), QString(kSession2));
    delete nextCycle;
}

void TestHttp::secretsMaskedInLogLines()
{
    // Requests and replies full of credentials; the scan in cleanupTestCase proves none was logged.
    m_server.setResponse("/PcStudents/login",
        ScriptedResponse::json(QByteArray(R"({"errorCode":200,"errorMsg":"ok","data":{"id":")")
            + kLoginReplyId + R"(","tencentinfo":{"tx_sig":")" + kTxSig + R"("}}})")
            .withCookie(QByteArray("PHPSESSID=") + kSession2 + "; path=/"));
    m_server.setResponse("/PcClass/classInfo", ScriptedResponse::json(classInfoReply()));
    // A refused reply has its body copied to the action log, as the refusal row of
    // outcomeTable_data() shows. A token in such a body therefore has to be masked in that file
    // too, not just in the ordinary log lines.
    m_server.setResponse("/Supervise/hasPermissionSupervise",
        ScriptedResponse::json(
            QByteArray(R"({"errorCode":403,"errorMsg":"denied","token":")") + kToken + "\"}"));
    // Here the key sits in an object inside an array, a shape the class info reply does not cover.
    m_server.setResponse("/a/keys",
        ScriptedResponse::json(
            QByteArray(R"({"errorCode":200,"data":[{"media_key":")") + kMediaKey + R"("}]})"));

    // Puts a token into the Location header, so the logged redirect target needs masking as well.
    m_server.setResponse("/a/go", ScriptedResponse::redirect(m_server.url("/a/keys?token=") + kUrlToken));

    // The order matters, as the checks below pick results by position: 0 is the login, 2 the
    // refused permission request and 4 the redirected one.
    QList<EntityNetworkReplyHolder*> holders;
    auto* login = new EntityNetworkReplyHolder(m_receiver,
        HttpMgr::instance()->post(m_server.url("/PcStudents/login"),
            {{"username", "u"}, {"password", kPasswordHash}, {"pwd", kPassword}}, 0));
    holders << login;
    holders << apiGet("/PcClass/classInfo", {{"cid", "1"}, {"token", kToken}});
    holders << apiGet("/Supervise/hasPermissionSupervise", {{"token", kToken}, {"cid", "9"}});
    holders << new EntityNetworkReplyHolder(
        m_receiver, HttpMgr::instance()->get(m_server.url("/a/keys?token=") + kUrlToken, {}, 0));
    holders << apiGet("/a/go");
    // A request to a dead port with the token in its URL: the failure entry names it masked.
    holders << new EntityNetworkReplyHolder(m_receiver,
        HttpMgr::instance()->get(QStringLiteral("http://127.0.0.1:%1/x/y?token=%2")
                                     .arg(LocalHttpServer::unusedPort())
                                     .arg(kUrlToken),
            {}, 0));

    QList<ReplyRecorder*> recorders;
    for (EntityNetworkReplyHolder* holder : holders)
        recorders << new ReplyRecorder(holder, m_receiver);
    // All the requests run side by side, so each one must have ended before any log line is
    // checked.
    for (ReplyRecorder* recorder : recorders)
        QTRY_VERIFY_WITH_TIMEOUT(recorder->ended(), kWait);

    QCOMPARE(recorders.at(0)->joined(), QStringLiteral("start,raw,success,finish"));
    QCOMPARE(HttpMgr::instance()->getPhpSessionId(), QString(kSession2));
    QCOMPARE(recorders.at(2)->joined(), QStringLiteral("start,raw,failure:403:denied,finish"));
    // Masking applies to what is logged, not to what is sent: the server must receive the real
    // token.
    QCOMPARE(m_server.requestsTo("/Supervise/hasPermissionSupervise").value(0).queryValue("token"),
        QString(kToken));
    // The logged lines still say what happened.
    QVERIFY(LogCollector::contains("key:password, value:***"));
    QVERIFY(LogCollector::contains("token=***"));
    QVERIFY(LogCollector::contains("<hidden,"));
    QVERIFY(LogCollector::contains("Location:http://127.0.0.1"));
    QCOMPARE(recorders.at(4)->joined(), QStringLiteral("start,raw,success,finish"));
    // The entry's name includes the URL's query, so the token has to be masked in the name itself.
    // -1 is the refused connection.
    QVERIFY(actionLogText().contains("y?token=***_failure,{errorCode:-1}"));
}

QTEST_MAIN(TestHttp)
#include "test_http.moc"
