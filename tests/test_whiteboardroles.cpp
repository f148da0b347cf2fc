/*
 * Drives a student's or teacher's whiteboard widget inside this process and checks how it reacts
 * to its role, to downloads and to messages. initTestCase starts a local HTTP server and a local
 * API server, writes the test documents, signs the student in and fills the shared member list
 * that makeBoard hands to the board. Incoming messages are built by small helpers and passed
 * straight to the board's sync slots; outgoing ones are read back from the captured log. Addresses
 * meant for a browser land in m_opened. cleanup destroys the board after each test.
 */
#include "biz/httpapi/baseapis.h"
#include "biz/whiteboard/drawunit.h"
#include "biz/whiteboard/wbmessagecodec.h"
#include "mgr/http/httpmgr.h"
#include "mgr/http/networkdownloadreplyholder.h"
#include "session/lessoncontext.h"
#include "standin-server/localhttpserver.h"
#include "standin-server/standinapi.h"
#include "support/boarddriver.h"
#include "support/memberlistbuilder.h"
#include "support/messagecapture.h"
#include "support/prompttexts.h"
#include "support/signedinstudent.h"
#include "support/standinclient.h"
#include "support/testpdf.h"
#include "utility/pathutil.h"
#include "utility/startupconfig.h"
#include "utility/userlist.h"
#include "utility/widget/loadingwidget.h"
#include "widget/student/widgethelpremind.h"
#include "widget/student/widgetwhiteboardstudent.h"
#include "widget/teacher/widgetwhiteboardteacher.h"

#include <QDesktopServices>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

namespace {
const QString kClassId = QStringLiteral("7201");
// This process signs in as kSelf. kTeacher and kOther exist only as entries of the member list and
// as senders or owners named in made-up messages and strokes.
const QString kSelf = QStringLiteral("1001");
const QString kTeacher = QStringLiteral("2002");
const QString kOther = QStringLiteral("1003");
// Upper limit in milliseconds for the polling waits. They return as soon as their condition holds,
// so a larger value costs time only when a test fails.
constexpr int kWaitMs = 10000;

ImMsgInfo from(const QString& uid)
{
    ImMsgInfo info;
    info.uid = uid;
    // As the signalling service verified it.
    info.verifiedBy = ImVerifiedBy::Signalling;
    return info;
}

// A short stroke on a page (1-based), as a member's board sends it.
DrawUnitData strokeMessage(int pageNumber)
{
    WbStroke stroke;
    // Callers count pages from 1 and the stroke from 0: strokeMessage(5) yields pageIndex 4, the
    // page the follow test then looks up with units(4).
    stroke.pageIndex = pageNumber - 1;
    stroke.penWidth = 3;
    stroke.color = QColor(245, 67, 48);
    stroke.points = {QPoint(1000, 1000), QPoint(2000, 2000), QPoint(3000, 1500)};
    // Three points are far below the 50 passed to the splitter, so the first message is the whole
    // stroke and nothing is lost by dropping the rest of the list.
    return WbMessageCodec::splitStroke(stroke, kClassId, QString(), 50).first();
}

// The text counterpart of strokeMessage, with the same 1-based page argument, so a test can switch
// between the two kinds without changing its expected page.
WBTextData textMessage(int pageNumber)
{
    WbText text;
    text.pageIndex = pageNumber - 1;
    text.color = QColor(30, 101, 242);
    text.rect = QRect(1000, 1000, 3000, 800);
    text.fontName = QStringLiteral("DejaVu Sans");
    text.fontSize = 300;
    text.text = QStringLiteral("look here");
    return WbMessageCodec::textMessage(text, kClassId);
}

// Gives the caller a bare new unit, which the tests pass on to addDrawUnit and do not delete
// themselves. The points are the same for every owner because the erase test tells strokes apart
// by uid alone.
DrawCurveUnit* strokeOf(const QString& uid)
{
    auto* unit = new DrawCurveUnit(3, Qt::red, uid);
    unit->appendRawPoint(QPoint(100, 100));
    unit->appendRawPoint(QPoint(200, 200));
    return unit;
}

// The classroom messages this process handed to the message layer since `logs` began, as
// (type, payload) in order.
QVector<QPair<int, QJsonObject>> sentMessages(const MessageCapture& logs)
{
    QVector<QPair<int, QJsonObject>> sent;
    // Works from log text, so it depends on the wording of the message layer's log line: a changed
    // marker would make the list empty, and checks that expect no message would then pass without
    // proving anything.
    const QString marker = QStringLiteral("send IM msg");
    for (const QString& line : logs.messages()) {
        if (!line.contains(marker))
            continue;
        const int at = line.indexOf(QStringLiteral("msg:{"));
        if (at < 0)
            continue;
        // The offset 4 skips "msg:" but keeps the brace that opens the JSON. The rest of the line
        // must be one JSON object: with other text behind it the parse fails, and the entry comes
        // out as type 0 with an empty payload.
        const QJsonObject envelope = QJsonDocument::fromJson(line.mid(at + 4).trimmed().toUtf8()).object();
        sent.append({envelope.value(QStringLiteral("type")).toInt(),
            envelope.value(QStringLiteral("data")).toObject()});
    }
    return sent;
}

int countOfType(const QVector<QPair<int, QJsonObject>>& sent, int type)
{
    int count = 0;
    for (const auto& message : sent)
        count += message.first == type ? 1 : 0;
    return count;
}

// Lets a data row name the widget class to build, since a type itself cannot be stored in a test
// table.
enum class BoardKind
{
    Student,
    Teacher,
};
} // namespace

// QTest keeps column values in QVariant, so the enum must be known to the meta-type system before
// addColumn and QFETCH use it. The macro has to stand outside the namespace.
Q_DECLARE_METATYPE(BoardKind)

// The role boards: the courseware download with its fall-backs against a local HTTP server, erase
// by role, the student following the teacher's page, the teacher's page turns, the help desk and
// self-help of the student, and the countdown as a student's board receives it.
class TestWhiteboardRoles : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_fivePages;
    QByteArray m_lessonPdf; // served as the courseware
    QByteArray m_backupPdf; // served as the back-up courseware
    LocalHttpServer m_http;
    StandInApi m_api;
    // Kept as a member so that the lesson outlives makeBoard. It is declared before m_board, and
    // members are destroyed in reverse order, so a board still alive at the end goes before its
    // lesson.
    LessonPtr m_boardLesson;
    std::unique_ptr<WidgetWhiteBoard> m_board;
    QList<QUrl> m_opened; // addresses given to the desktop's browser

    // Builds, shows and enters a board of the wanted class. m_board owns it; the returned pointer
    // is only a typed view for the derived class's methods and is dead once cleanup or another
    // makeBoard has run.
    template <typename Board> Board* makeBoard()
    {
        auto* board = new Board;
        m_board.reset(board);
        board->resize(800, 600);
        board->show();
        // QVERIFY expands to a plain return, which does not compile in a function that returns a
        // pointer, so it sits in a lambda without a result. A failure marks the test as failed,
        // but makeBoard itself still runs to its end.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(board)); }();
        m_boardLesson = BoardDriver::enterLesson(board, UserList::instance(), kClassId);
        return board;
    }

    // Waits until the 0-based page is really on screen. The current page alone is not enough: a
    // turn may still be pending or the picture not yet rendered. As in any void helper, a failed
    // check leaves only this function, not the calling test.
    void waitShown(int page)
    {
        QTRY_VERIFY_WITH_TIMEOUT(
            m_board->pendingPage() < 0 && m_board->currentPage() == page && !m_board->pageImage().isNull(),
            kWaitMs);
    }

    // An empty path must stay empty. Turned into an address it would be the server's own root, and
    // the rows that test a missing courseware or back-up address would start a request instead.
    QString served(const QString& path) const { return path.isEmpty() ? QString() : m_http.url(path); }

public slots:
    // QDesktopServices calls this by the name given in setUrlHandler, so it has to remain an
    // invokable slot with exactly one QUrl argument; a rename is not noticed at compile time.
    void openUrl(const QUrl& url) { m_opened.append(url); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        HttpMgr::instance()->init();
        QVERIFY(m_http.start());
        QVERIFY(StandInClient::start(m_api, StandInApi::demoStudent()));
        // From here on QDesktopServices::openUrl for these two schemes ends in m_opened, so no
        // browser starts on the test machine and the tests can examine the full address.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");

        m_fivePages = m_dir.filePath(QStringLiteral("five.pdf"));
        QVERIFY(TestPdf::write(m_fivePages, 5));
        const QString lesson = m_dir.filePath(QStringLiteral("lesson.pdf"));
        const QString backup = m_dir.filePath(QStringLiteral("backup.pdf"));
        // The documents differ in length (5, 3 and 2 pages, and 4 for the cached one written
        // later), so a page count is enough to tell which of them a board has loaded.
        QVERIFY(TestPdf::write(lesson, 3));
        QVERIFY(TestPdf::write(backup, 2, QSizeF(842, 595)));
        QFile lessonFile(lesson);
        QFile backupFile(backup);
        QVERIFY(lessonFile.open(QIODevice::ReadOnly) && backupFile.open(QIODevice::ReadOnly));
        m_lessonPdf = lessonFile.readAll();
        m_backupPdf = backupFile.readAll();

        // The program's own files lie beside this test as beside a program.
        QVERIFY2(
            QFile::exists(WidgetWhiteBoard::emptyPdfPath()), qPrintable(WidgetWhiteBoard::emptyPdfPath()));

        SignedInStudent::signIn(kSelf, kClassId);
        // The list is shared through UserList::instance(), and makeBoard passes that same instance
        // to enterLesson, so it has to be filled before the first board is made.
        MemberListBuilder().teacher(kTeacher).student(kSelf).own().student(kOther).fill();
    }

    void cleanupTestCase()
    {
        // The handlers refer to this object, so they are taken back before it goes away.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    // QTest runs this after every test function and every data row, also when a check failed
    // halfway. No board, pending page or popup is therefore carried into the next row.
    void cleanup() { m_board.reset(); }

    // --- courseware download -------------------------------------------------------------------

    // Each row has its own paths: what one row fetched never counts as downloaded for another.
    void downloadChainEndsOnTheRightDocument_data()
    {
        QTest::addColumn<QString>("mainPath"); // empty: no courseware address
        QTest::addColumn<QString>("backupPath");
        QTest::addColumn<QString>("ends"); // "main", "backup" or "empty"
        QTest::addColumn<int>("attempts");
        // The first address delivers a PDF, so the chain ends after one attempt and the back-up
        // address is not needed.
        QTest::newRow("pdf") << "/a/lesson.pdf"
                             << "/a/backup.pdf"
                             << "main" << 1;
        // Nothing is scripted for missing.pdf. The attempts are the courseware address, its https
        // form and the back-up address, which makes three.
        QTest::newRow("404, https, back-up pdf") << "/b/missing.pdf"
                                                 << "/b/backup.pdf"
                                                 << "backup" << 3;
        // Status 200 is not enough to count as courseware: both addresses answer with a web page,
        // so all three attempts are used up and the board falls back to the empty document.
        QTest::newRow("html page with 200 everywhere") << "/c/page.pdf"
                                                       << "/c/page2.pdf"
                                                       << "empty" << 3;
        QTest::newRow("html page, https, back-up pdf") << "/d/page.pdf"
                                                       << "/d/backup.pdf"
                                                       << "backup" << 3;
        // Without a back-up address the chain is one step shorter: the address and its https form,
        // two attempts, then the empty document.
        QTest::newRow("404 and no back-up") << "/e/missing.pdf"
                                            << ""
                                            << "empty" << 2;
        // A back-up address alone starts nothing. The board goes straight to the empty document
        // with zero attempts, and the last check of the test confirms that the server was not
        // asked for the back-up.
        QTest::newRow("no courseware address") << ""
                                               << "/f/backup.pdf"
                                               << "empty" << 0;
    }

    void downloadChainEndsOnTheRightDocument()
    {
        QFETCH(QString, mainPath);
        QFETCH(QString, backupPath);
        QFETCH(QString, ends);
        QFETCH(int, attempts);
        // A path begins with a slash, so field 0 is empty and field 1 is the row's letter:
        // "/b/missing.pdf" gives "b". The row without a courseware path takes its letter from the
        // back-up path.
        const QString prefix
            = mainPath.isEmpty() ? backupPath.section('/', 1, 1) : mainPath.section('/', 1, 1);
        m_http.setResponse(QStringLiteral("/%1/lesson.pdf").arg(prefix),
            ScriptedResponse::text(m_lessonPdf, 200, "application/pdf"));
        m_http.setResponse(QStringLiteral("/%1/backup.pdf").arg(prefix),
            ScriptedResponse::text(m_backupPdf, 200, "application/pdf"));
        for (const QString& page : {QStringLiteral("page.pdf"), QStringLiteral("page2.pdf")}) {
            m_http.setResponse(QStringLiteral("/%1/%2").arg(prefix, page),
                ScriptedResponse::text("<html><body>Sorry, moved</body></html>", 200, "text/html"));
        }
        const QString mainUrl = served(mainPath);
        const QString backupUrl = served(backupPath);

        WidgetWhiteBoardStudent* board = makeBoard<WidgetWhiteBoardStudent>();
        board->setMaterial(QStringLiteral("m-%1").arg(prefix), mainUrl, backupUrl);
        // Clearing after setMaterial must not lose the new material, which the course id check on
        // the next line confirms; the download then works from the addresses set before.
        board->clearBoard();
        QCOMPARE(board->material().courseId(), QStringLiteral("m-%1").arg(prefix));
        board->downloadMaterial();
        // Checked before the event loop runs again, so the overlay has to show loading at once.
        // Without an address there is nothing to load and the row makes no claim about this
        // moment.
        if (!mainUrl.isEmpty())
            QCOMPARE(board->loadingWidget()->getState(), int(LoadingWidget::StateLoading));

        // Both conditions are needed: the overlay reports the end of the chain, and a non-empty
        // path shows that a document, possibly the empty one, was really opened.
        QTRY_VERIFY_WITH_TIMEOUT(board->loadingWidget()->getState() == LoadingWidget::StateContentLoaded
                && !board->documentPath().isEmpty(),
            kWaitMs);
        const QString pdfDir = PathUtil::getDownloadPdfDir();
        const QString expected = ends == QLatin1String("main")
            ? NetWorkDownloadReplyHolder::getFinalFilePath(mainUrl, pdfDir)
            : ends == QLatin1String("backup")
            ? NetWorkDownloadReplyHolder::getFinalFilePath(backupUrl, pdfDir)
            : WidgetWhiteBoard::emptyPdfPath();
        // Both sides are made absolute first, so a different spelling of the same path does not
        // count as a difference.
        QCOMPARE(QFileInfo(board->documentPath()).absoluteFilePath(), QFileInfo(expected).absoluteFilePath());
        QCOMPARE(board->downloadAttempts(), attempts);
        waitShown(0);
        // A page that is no PDF was removed: it never counts as downloaded.
        for (const QString& url : {mainUrl, backupUrl}) {
            // Only the scripted HTML answers, page.pdf and page2.pdf, have "page" in their
            // address; the other rows skip this check.
            if (url.contains(QLatin1String("page")))
                QVERIFY2(!QFile::exists(NetWorkDownloadReplyHolder::getFinalFilePath(url, pdfDir)),
                    qPrintable(url));
        }
        // The back-up was scripted and would have been delivered, so a count of zero shows that it
        // was not requested, rather than that it failed.
        if (mainUrl.isEmpty())
            QCOMPARE(m_http.requestCount(QStringLiteral("/%1/backup.pdf").arg(prefix)), 0);
    }

    // The reload of the overlay, and a new lesson's courseware, start the chain again from the
    // courseware address.
    void reloadAndNewCoursewareStartTheChainAgain()
    {
        m_http.setResponse(
            QStringLiteral("/g/lesson.pdf"), ScriptedResponse::text(m_lessonPdf, 200, "application/pdf"));
        WidgetWhiteBoardStudent* board = makeBoard<WidgetWhiteBoardStudent>();
        board->setMaterial(QStringLiteral("m-g"), m_http.url(QStringLiteral("/g/missing.pdf")), QString());
        board->downloadMaterial();
        QTRY_COMPARE_WITH_TIMEOUT(board->documentPath(), WidgetWhiteBoard::emptyPdfPath(), kWaitMs);
        // No back-up address is set here: the plain address and its https form make two attempts
        // before the empty document is opened.
        QCOMPARE(board->downloadAttempts(), 2);

        // The next lesson on the same board has all its fall-backs again.
        m_http.setResponse(
            QStringLiteral("/g/backup.pdf"), ScriptedResponse::text(m_backupPdf, 200, "application/pdf"));
        const QString backupUrl = m_http.url(QStringLiteral("/g/backup.pdf"));
        // A second address that does not exist makes the chain run through to the back-up again.
        // The count then reads 3, not 5, which shows that it started afresh and was not added to
        // the two earlier attempts.
        board->setMaterial(QStringLiteral("m-g2"), m_http.url(QStringLiteral("/g/missing2.pdf")), backupUrl);
        board->clearBoard();
        board->downloadMaterial();
        QTRY_COMPARE_WITH_TIMEOUT(board->documentPath(),
            NetWorkDownloadReplyHolder::getFinalFilePath(backupUrl, PathUtil::getDownloadPdfDir()), kWaitMs);
        QCOMPARE(board->downloadAttempts(), 3);

        board->setMaterial(QStringLiteral("m-g"), m_http.url(QStringLiteral("/g/lesson.pdf")), QString());
        // Emitting the overlay's signal stands for the user's click on reload. The count is
        // compared right after it, so the old value 3 must be reset and the first new attempt
        // begun before emit returns.
        emit board->loadingWidget()->signal_reload();
        QCOMPARE(board->downloadAttempts(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(board->documentPath(),
            NetWorkDownloadReplyHolder::getFinalFilePath(
                m_http.url(QStringLiteral("/g/lesson.pdf")), PathUtil::getDownloadPdfDir()),
            kWaitMs);
        // Still 1 once the document is open: the address worked at the first try and no fall-back
        // was started on the way.
        QCOMPARE(board->downloadAttempts(), 1);
    }

    // An attempt that was replaced by a newer one is never heard of again, even when its report
    // was already on its way (a file already on disk reports on the next pass of the event loop).
    void aReplacedAttemptNeverReentersTheChain()
    {
        const QString pdfDir = PathUtil::getDownloadPdfDir();
        const QString cachedUrl = m_http.url(QStringLiteral("/h/cached.pdf"));
        // Writing the file to the place where the download would store it makes the first attempt
        // take the already-on-disk path. Its 4 pages differ from the back-up's 2.
        QVERIFY(TestPdf::write(NetWorkDownloadReplyHolder::getFinalFilePath(cachedUrl, pdfDir), 4));
        m_http.setResponse(
            QStringLiteral("/h/backup.pdf"), ScriptedResponse::text(m_backupPdf, 200, "application/pdf"));
        const QString backupUrl = m_http.url(QStringLiteral("/h/backup.pdf"));

        WidgetWhiteBoardStudent* board = makeBoard<WidgetWhiteBoardStudent>();
        board->setMaterial(QStringLiteral("m-h"), cachedUrl, backupUrl);
        board->downloadMaterial();
        // Follows downloadMaterial without a pass of the event loop between them, so the first
        // attempt's report can still be waiting when the second attempt replaces it.
        board->downloadPdf(backupUrl);
        QTRY_COMPARE_WITH_TIMEOUT(
            board->documentPath(), NetWorkDownloadReplyHolder::getFinalFilePath(backupUrl, pdfDir), kWaitMs);
        waitShown(0);
        QCOMPARE(board->pageCount(), 2);
        // One attempt from downloadMaterial and one from downloadPdf. A higher count would mean
        // that the replaced attempt's report had moved the chain on, and 4 pages instead of 2 that
        // its document had been opened.
        QCOMPARE(board->downloadAttempts(), 2);
        QCOMPARE(board->loadingWidget()->getState(), int(LoadingWidget::StateContentLoaded));
    }

    // --- erase by role -------------------------------------------------------------------------

    void eraseByRole_data()
    {
        QTest::addColumn<BoardKind>("kind");
        QTest::addColumn<QStringList>("left"); // owners of what stays on the page, oldest first
        QTest::newRow("student: own drawings only") << BoardKind::Student << QStringList {kTeacher, kOther};
        QTest::newRow("teacher: the whole page") << BoardKind::Teacher << QStringList {};
    }

    void eraseByRole()
    {
        QFETCH(BoardKind, kind);
        QFETCH(QStringList, left);
        // The two calls return unrelated pointer types, so both are cast to the common base to
        // give the conditional expression one type.
        WidgetWhiteBoard* board = kind == BoardKind::Student
            ? static_cast<WidgetWhiteBoard*>(makeBoard<WidgetWhiteBoardStudent>())
            : static_cast<WidgetWhiteBoard*>(makeBoard<WidgetWhiteBoardTeacher>());
        QVERIFY(board->openPdfFile(m_fivePages));
        waitShown(0);
        // The student's own strokes are second and fourth, with another member's between them.
        // Removing just the newest one, or one unbroken run, would therefore not leave the
        // expected teacher and other student.
        for (const QString& uid : {kTeacher, kSelf, kOther, kSelf})
            board->addDrawUnit(0, strokeOf(uid));
        // A stroke of the student's own on the second page, which must survive in both rows: the
        // button erases the current page only.
        board->addDrawUnit(1, strokeOf(kSelf));

        MessageCapture logs;
        board->on_btnErase_clicked();
        QStringList owners;
        for (const DrawLayer* unit : board->drawings().units(0))
            owners.append(unit->uid());
        QCOMPARE(owners, left);
        QCOMPARE(board->drawings().unitCount(1), 1);
        const auto sent = sentMessages(logs);
        // The erase goes out as a single message of type 303, however many strokes it removed.
        // This check also guarantees that the list is not empty before last() is used. Its page
        // counts from 1, so page index 0 is sent as 1.
        QCOMPARE(countOfType(sent, 303), 1);
        QCOMPARE(sent.last().second.value(QStringLiteral("toPage")).toInt(), 1);
    }

    // --- following the teacher -----------------------------------------------------------------

    void studentFollowsTheTeachersPageOnly_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("text");
        QTest::addColumn<int>("shown"); // 0-based page afterwards
        // The messages below name page 5, which is index 4. A teacher's message pulls the board
        // there, another student's leaves it on index 1.
        QTest::newRow("teacher's stroke") << kTeacher << false << 4;
        QTest::newRow("teacher's text") << kTeacher << true << 4;
        QTest::newRow("another student's stroke") << kOther << false << 1;
        QTest::newRow("another student's text") << kOther << true << 1;
    }

    void studentFollowsTheTeachersPageOnly()
    {
        QFETCH(QString, sender);
        QFETCH(bool, text);
        QFETCH(int, shown);
        WidgetWhiteBoardStudent* board = makeBoard<WidgetWhiteBoardStudent>();
        QVERIFY(board->openPdfFile(m_fivePages));
        waitShown(0);
        // Starting on index 1 keeps the three outcomes apart: staying (1), following (4) and a
        // wrong jump back to the start (0).
        QVERIFY(board->gotoPage(1));
        waitShown(1);

        if (text)
            board->sync()->slot_receiveWBTextMsg(from(sender), textMessage(5));
        else
            board->sync()->slot_receiveDrawMsg(from(sender), strokeMessage(5));
        // The drawing is stored on its page whoever sent it; the role decides only whether the
        // view moves.
        QCOMPARE(board->drawings().unitCount(4), 1);
        QCOMPARE(board->drawings().units(4).first()->uid(), sender);
        waitShown(shown);
        // The label counts from 1 and pads to two digits: index 4 reads "05/05" and index 1 reads
        // "02/05".
        QCOMPARE(board->pageLabelText(), QStringLiteral("%1/05").arg(shown + 1, 2, 10, QLatin1Char('0')));
    }

    // The teacher's board tells the lesson of a page turn only when it really turns.
    void teacherPageTurnSendsOnlyOnARealChange()
    {
        WidgetWhiteBoardTeacher* board = makeBoard<WidgetWhiteBoardTeacher>();
        {
            // A capture of its own in an inner block, so that the messages of this first click are
            // not counted with those of the later ones.
            MessageCapture logs;
            board->on_btnNextPage_clicked(); // no document yet
            QCOMPARE(countOfType(sentMessages(logs), 301), 0);
        }
        QVERIFY(board->openPdfFile(m_fivePages));
        waitShown(0);

        MessageCapture logs;
        board->on_btnPrePage_clicked(); // on the first page
        QCOMPARE(countOfType(sentMessages(logs), 301), 0);
        board->on_btnNextPage_clicked();
        // No event loop pass lies between the two clicks, so the second has to count on from the
        // page still pending: 0 to 1 to 2, announced as toPage 2 and 3. Counting from the page on
        // screen would announce 2 twice.
        board->on_btnNextPage_clicked(); // before the first turn has rendered
        waitShown(2);
        QVector<QPair<int, QJsonObject>> sent = sentMessages(logs);
        QCOMPARE(countOfType(sent, 301), 2);
        QCOMPARE(sent.at(0).second.value(QStringLiteral("toPage")).toInt(), 2);
        QCOMPARE(sent.at(1).second.value(QStringLiteral("toPage")).toInt(), 3);

        board->on_btnPrePage_clicked();
        waitShown(1);
        sent = sentMessages(logs);
        QCOMPARE(sent.last().second.value(QStringLiteral("toPage")).toInt(), 2);

        QVERIFY(board->gotoPage(4));
        waitShown(4);
        // Drops what was logged on the way to the last page, so the checks below see just the one
        // click.
        logs.clear();
        board->on_btnNextPage_clicked(); // on the last page
        QCOMPARE(countOfType(sentMessages(logs), 301), 0);
        QCOMPARE(board->currentPage(), 4);
        // The click is logged with the 1-based page it aims at, 5 + 1 = 6, although the document
        // ends at 5. This proves that the handler ran and that the missing message is its
        // decision.
        QVERIFY(logs.contains(QStringLiteral("clicked next page, pageNum:6")));
    }

    // --- help desk and self-help ---------------------------------------------------------------

    void helpButtonOpensTheMemberCentreWithAFreshToken()
    {
        WidgetWhiteBoardStudent* board = makeBoard<WidgetWhiteBoardStudent>();
        auto* help = board->findChild<QPushButton*>(QStringLiteral("btnHelpdesk"));
        QVERIFY(help && help->isVisible());
        m_opened.clear();
        m_api.clearCalls();
        MessageCapture logs;
        QTest::mouseClick(help, Qt::LeftButton);
        // The second click must fetch a token of its own, so two calls to the API and two opened
        // addresses are expected.
        QTest::mouseClick(help, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 2, kWaitMs);
        QCOMPARE(m_api.callsTo(QStringLiteral("/PcStudents/fastLandToken")).size(), 2);
        for (const QUrl& url : qAsConst(m_opened)) {
            const QString address = url.toString();
            const QString start
                = BaseApis::getWebPageUrl(QStringLiteral("/Index/forPlatform?windows=2&token="));
            QVERIFY2(address.startsWith(start), qPrintable(address));
            // Everything behind the fixed start is taken as the token, so the pattern, anchored at
            // both ends, also fails if anything is appended to the address.
            const QString token = address.mid(start.size());
            QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{24}$")).match(token).hasMatch(),
                qPrintable(token));
            // The token is a secret: no log line carries it.
            QVERIFY(!logs.contains(token));
        }
    }

    // The member centre's address carries a sign-in token: the page opener sends it only to an
    // origin the configuration names (or over https), never to the built-in plain-http default.
    void theHelpTokenGoesOnlyToAConfiguredOrigin_data()
    {
        QTest::addColumn<bool>("webOriginConfigured");
        QTest::newRow("configured-origin") << true;
        QTest::newRow("built-in-plain-http") << false;
    }

    void theHelpTokenGoesOnlyToAConfiguredOrigin()
    {
        QFETCH(bool, webOriginConfigured);
        const QByteArray variable
            = StartupConfig::environmentName(QStringLiteral("server/main_web_origin")).toLatin1();
        if (!webOriginConfigured) {
            // The configuration is read again after the variable is gone, so that the board made
            // below works with the built-in default.
            qunsetenv(variable.constData());
            BaseApis::reloadConfiguration();
        }
        WidgetWhiteBoardStudent* board = makeBoard<WidgetWhiteBoardStudent>();
        auto* help = board->findChild<QPushButton*>(QStringLiteral("btnHelpdesk"));
        QVERIFY(help);
        m_opened.clear();
        m_api.clearCalls();
        MessageCapture logs;
        QTest::mouseClick(help, Qt::LeftButton);
        // The token is fetched in both rows. The decision about the origin falls later, when the
        // page is to be opened.
        QTRY_COMPARE_WITH_TIMEOUT(
            m_api.callsTo(QStringLiteral("/PcStudents/fastLandToken")).size(), 1, kWaitMs);
        if (webOriginConfigured) {
            QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 1, kWaitMs);
            QVERIFY(m_opened.first().toString().startsWith(m_api.origin() + QLatin1Char('/')));
        } else {
            // Waits for the refusal in the log first: m_opened is also empty while the reply is
            // still on its way, so checking it at once would prove nothing.
            QTRY_VERIFY_WITH_TIMEOUT(
                logs.contains(QStringLiteral("open member centre page refused")), kWaitMs);
            QVERIFY(m_opened.isEmpty());
            // Sets the client back to the local API server's origin, because the tests that follow
            // need the configured address again.
            StandInClient::pointAt(m_api.origin());
        }
    }

    void memberCentreReplies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("token"); // what the page receives; empty: nothing opens
        // The "url" in the reply is ignored: the path check at the end still expects the fixed
        // member centre page.
        QTest::newRow("token") << R"({"errorCode":200,"data":{"fastland_id":"ab12","url":"zz"}})"
                               << "ab12";
        // Put into the address unescaped, this value would add a second "windows" parameter and
        // turn "top" into a fragment.
        QTest::newRow("token that tries to add to the address")
            << R"({"errorCode":200,"data":{"fastland_id":"x&windows=9#top"}})"
            << "x&windows=9#top";
        QTest::newRow("not json") << "<html>busy</html>"
                                  << "";
    }

    void memberCentreReplies()
    {
        QFETCH(QString, reply);
        QFETCH(QString, token);
        WidgetWhiteBoardStudent* board = makeBoard<WidgetWhiteBoardStudent>();
        m_opened.clear();
        MessageCapture logs;
        // The reply is handed to the slot directly, without a request, and the result is compared
        // as soon as the call returns.
        board->slot_onSuccess_getMemberCenterUrl(reply);
        if (token.isEmpty()) {
            QVERIFY(m_opened.isEmpty());
            QVERIFY(logs.contains(QStringLiteral("fromJson to WebUrlEntity Failed")));
            return;
        }
        QCOMPARE(m_opened.size(), 1);
        const QUrlQuery query(m_opened.first());
        QCOMPARE(query.queryItemValue(QStringLiteral("windows")), QStringLiteral("2"));
        // One value, not two, shows that the ampersand in the token was escaped; the fully decoded
        // comparison then shows that the token arrives unchanged, including its hash sign.
        QCOMPARE(query.allQueryItemValues(QStringLiteral("windows")).size(), 1);
        QCOMPARE(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), token);
        QCOMPARE(m_opened.first().path(), QStringLiteral("/Index/forPlatform"));
    }

    void selfRescuePagesComeFromTheResourcesFolder()
    {
        WidgetWhiteBoardStudent* board = makeBoard<WidgetWhiteBoardStudent>();
        QCOMPARE(board->selfRescuePages().size(), 3);
        for (int page = 0; page < 3; ++page) {
            QFile file(PathUtil::joinPath(
                PathUtil::getResourcesDir(), QStringLiteral("SelfRescue%1.html").arg(page)));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(board->selfRescuePages().value(page), QString::fromUtf8(file.readAll()));
        }
        MessageCapture logs;
        // A missing file gives an empty text and a log line, so the caller has to expect an empty
        // page.
        QVERIFY(WidgetWhiteBoardStudent::readFile(m_dir.filePath(QStringLiteral("none.html"))).isEmpty());
        QVERIFY(logs.contains(QStringLiteral("is not exist.")));
    }

    void helpdeskReportIsAnsweredWithSelfHelp_data()
    {
        QTest::addColumn<QVector<int>>("tags");
        QTest::addColumn<QVector<int>>("pages"); // empty: the thank-you note
        // Tags 1 and 2 lead to the same page, and a repeated tag adds nothing, so three tags give
        // the single page 0.
        QTest::newRow("sound, picture, sound") << QVector<int> {1, 2, 1} << QVector<int> {0};
        QTest::newRow("stutter, courseware") << QVector<int> {3, 4} << QVector<int> {1, 2};
        // Tags 5 and 6 have no self-help page; the sender gets the thank-you prompt and no popup.
        QTest::newRow("other") << QVector<int> {6} << QVector<int> {};
        QTest::newRow("platform") << QVector<int> {5} << QVector<int> {};
    }

    void helpdeskReportIsAnsweredWithSelfHelp()
    {
        QFETCH(QVector<int>, tags);
        QFETCH(QVector<int>, pages);
        WidgetWhiteBoardStudent* board = makeBoard<WidgetWhiteBoardStudent>();
        QCOMPARE(WidgetWhiteBoardStudent::selfRescuePagesFor(tags), pages);
        board->slot_helpdeskSent(tags);
        if (pages.isEmpty()) {
            QVERIFY(!board->helpRemind());
            QCOMPARE(TestSupport::promptTexts(*board),
                QStringList {QStringLiteral("您已成功发送信息，感谢您的反馈!")});
            return;
        }
        QVERIFY(board->helpRemind() && board->helpRemind()->isVisible());
        const QString shown = board->helpRemind()->html();
        QVERIFY(shown.contains(QStringLiteral("已收到您的反馈")));
        int last = -1;
        for (int page = 0; page < 3; ++page) {
            // Each page by its heading, in ascending order, and no other page.
            const QString heading = board->selfRescuePages()
                                        .value(page)
                                        .section(QLatin1Char('>'), 1, 1)
                                        .section(QLatin1Char('<'), 0, 0);
            const int at = shown.indexOf(heading);
            QCOMPARE(at >= 0, pages.contains(page));
            if (at >= 0) {
                // Each heading found must lie behind the one before it, so the popup shows the
                // pages in ascending order.
                QVERIFY(at > last);
                last = at;
            }
        }
        // The one popup is reused.
        WidgetHelpRemind* popup = board->helpRemind();
        // Sending the same report again must show the existing popup; comparing the pointers
        // reveals a second instance.
        board->slot_helpdeskSent(tags);
        QCOMPARE(board->helpRemind(), popup);
    }

    // --- the countdown on a student's board ----------------------------------------------------

    void receivedCountdownObeysTheTeacherAndWholeSeconds_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("counts");
        QTest::newRow("teacher, 8 s") << kTeacher << 8 << true;
        QTest::newRow("another student") << kOther << 8 << false;
        QTest::newRow("zero seconds") << kTeacher << 0 << false;
        QTest::newRow("negative seconds") << kTeacher << -5 << false;
    }

    void receivedCountdownObeysTheTeacherAndWholeSeconds()
    {
        QFETCH(QString, sender);
        QFETCH(int, seconds);
        QFETCH(bool, counts);
        WidgetWhiteBoardStudent* board = makeBoard<WidgetWhiteBoardStudent>();
        auto* bar = board->findChild<QProgressBar*>(QStringLiteral("progressBar"));
        // isHidden looks at the widget's own flag and not at its parents, so the result does not
        // depend on whether the window is visible at that moment.
        QVERIFY(bar->isHidden());
        QVERIFY(board->findChild<QPushButton*>(QStringLiteral("countDownButton"))->isHidden());
        CountDownData data;
        data.classid = kClassId;
        data.seconds = seconds;
        board->sync()->slot_receiveCountDownMsg(from(sender), data);
        // Bar and timer are checked separately: a refused message must neither show the bar nor
        // leave a countdown running behind it.
        QCOMPARE(!bar->isHidden(), counts);
        QCOMPARE(board->isCountDownTicking(), counts);
        if (!counts)
            return;
        QCOMPARE(bar->maximum(), seconds);
        QCOMPARE(bar->text(), QStringLiteral("%1s").arg(seconds));
        QVERIFY(TestSupport::promptTexts(*board).contains(QStringLiteral("倒计时开始：%1 秒").arg(seconds)));
    }

    void countdownEndsAtZeroAndStopsOnlyForTheTeacher()
    {
        WidgetWhiteBoardStudent* board = makeBoard<WidgetWhiteBoardStudent>();
        auto* bar = board->findChild<QProgressBar*>(QStringLiteral("progressBar"));
        CountDownData data;
        data.classid = kClassId;
        data.seconds = 2;
        board->sync()->slot_receiveCountDownMsg(from(kTeacher), data);
        // The tick is called by hand, so the 2 seconds pass without waiting: the first call leaves
        // "1s" on the bar, the second reaches zero, hides it and stops the countdown.
        board->slot_countDownTick();
        QCOMPARE(bar->text(), QStringLiteral("1s"));
        QVERIFY(!bar->isHidden());
        board->slot_countDownTick();
        QVERIFY(bar->isHidden());
        QVERIFY(!board->isCountDownTicking());
        QVERIFY(TestSupport::promptTexts(*board).contains(QStringLiteral("倒计时结束！")));
        // A late tick below zero changes nothing.
        board->slot_countDownTick();
        QVERIFY(bar->isHidden());

        // Starts again after a finished countdown. The stop from the other student must change
        // nothing, while the same message from the teacher ends it.
        board->sync()->slot_receiveCountDownMsg(from(kTeacher), data);
        board->sync()->slot_receiveCountDownStopMsg(from(kOther));
        QVERIFY(!bar->isHidden() && board->isCountDownTicking());
        board->sync()->slot_receiveCountDownStopMsg(from(kTeacher));
        QVERIFY(bar->isHidden() && !board->isCountDownTicking());

        board->sync()->slot_receiveCountDownMsg(from(kTeacher), data);
        // The teacher leaving ends a running countdown too, without any stop message.
        board->slot_TeacherLeaveCountDownStop();
        QVERIFY(bar->isHidden() && !board->isCountDownTicking());
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated meta-object code is
// included below, after the full definition.
QTEST_MAIN(TestWhiteboardRoles)
#include "test_whiteboardroles.moc"
