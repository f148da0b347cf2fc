/*
 * Sends real classroom messages between three boards and compares what each of them ends up with.
 * initTestCase admits the three users to the broker, brings this process's board into the lesson
 * with a rendered document and then starts the two peers, which are steered by commands and answer
 * with events. Each test first turns the lesson with teacherTurnsTo, then draws, undoes, erases or
 * types, and polls the peers' drawings until they match. The boards and the lesson are shared by
 * all tests, so a test leaves its drawings behind for the ones after it.
 */
#include "biz/im/mqtt/mqttimsdk.h"
#include "biz/whiteboard/drawunit.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "session/lessoncontext.h"
#include "support/boarddriver.h"
#include "support/impeer.h"
#include "support/lessontransports.h"
#include "support/signedinstudent.h"
#include "support/testpdf.h"
#include "utility/userlist.h"
#include "widget/textinputbox.h"
#include "widget/widgetwhiteboard.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace {
const QString kClassId = QStringLiteral("7101");
const QString kSelf = QStringLiteral("1001"); // this process's board, a student
const QString kTeacher = QStringLiteral("2002");
const QString kStudent = QStringLiteral("1003");
constexpr int kWaitMs = 15000;

QJsonArray membersJson()
{
    // The order matters: initTestCase adds the members in this sequence and then names index 0 as
    // teacher and index 1 as the own user. Type 2 is the teacher and type 1 a student.
    return QJsonArray {QJsonObject {{"uid", kTeacher}, {"type", 2}},
        QJsonObject {{"uid", kSelf}, {"type", 1}}, QJsonObject {{"uid", kStudent}, {"type", 1}}};
}

// The drawings of one page owned by uid, oldest first.
QVector<QJsonObject> unitsOf(const QJsonArray& units, int page, const QString& uid = QString())
{
    QVector<QJsonObject> found;
    for (const QJsonValue& value : units) {
        const QJsonObject unit = value.toObject();
        // Pages count from 0 here, and an empty uid matches every owner.
        if (unit.value("page").toInt() == page && (uid.isEmpty() || unit.value("owner").toString() == uid))
            found.append(unit);
    }
    return found;
}

QJsonArray pointJson(const QPoint& p)
{
    return QJsonArray {p.x(), p.y()};
}

// Pixels that differ between two pictures of the same size.
int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    // Bringing both to one format without alpha leaves just the visible colours to compare,
    // whatever format the grab or the image file came in.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            if (x.pixel(col, row) != y.pixel(col, row))
                ++count;
        }
    }
    return count;
}
} // namespace

// Three members' whiteboards wired through a real broker: this process's board (a student), the
// teacher's and another student's in child processes (the boardpeer helper). Each test works on a
// page of its own, turned to by the teacher.
class TestWhiteboardSync : public QObject
{
    Q_OBJECT
private:
    SignedInStudent m_self;
    QTemporaryDir m_dir;
    QString m_pdf;
    LessonPtr m_boardLesson;
    std::unique_ptr<WidgetWhiteBoard> m_board;
    ImPeer m_teacher {QStringLiteral("boardpeer")};
    ImPeer m_student {QStringLiteral("boardpeer")};
    // Counts on over both peers and all tests, so no two dump requests share an id.
    int m_dumpId = 0;

    // The steps build on each other: the process, its user and member list, the lesson, then the
    // board with the document. Success means that the peer has reported a page of its board; a
    // time-out shows as an event with an empty name.
    bool startPeer(ImPeer& peer, const QString& uid)
    {
        if (!peer.start())
            return false;
        peer.send(ImPeer::command(
            QStringLiteral("user"), {{"uid", uid}, {"classId", kClassId}, {"members", membersJson()}}));
        if (!peer.enterLesson(uid, kClassId))
            return false;
        peer.send(
            ImPeer::command(QStringLiteral("board"), {{"pdf", m_pdf}, {"width", 800}, {"height", 600}}));
        return !peer.waitFor(QStringLiteral("board.page"), kWaitMs).name.isEmpty();
    }

    // The peer's drawings and page, once `holds` says they are as expected (or the last seen at the
    // time-out).
    QJsonArray peerUnits(
        ImPeer& peer, const std::function<bool(const QJsonArray&, int)>& holds, int* page = nullptr)
    {
        QDeadlineTimer deadline(kWaitMs);
        QJsonArray units;
        int current = -1;
        // Asks at least once and repeats until the condition holds or the time is up. Since a
        // time-out also returns, callers compare the result again.
        do {
            const int id = ++m_dumpId;
            peer.send(ImPeer::command(QStringLiteral("dump"), {{"id", id}}));
            // Takes only the answer with the id just sent, so a late answer to an earlier request
            // cannot pass for the present state.
            const ImPeer::Event event = peer.waitFor(QStringLiteral("units"), 5000,
                [id](const ImPeer::Event& e) { return e.args.at(0).toInt() == id; });
            units = event.args.at(1).toArray();
            current = event.args.at(2).toInt(-1);
            if (holds(units, current))
                break;
            // qWait keeps this process's event loop running, so its own board goes on handling
            // messages between two requests.
            QTest::qWait(20);
        } while (!deadline.hasExpired());
        if (page)
            *page = current;
        return units;
    }

    void drawOnPeer(ImPeer& peer, const QVector<QPoint>& imagePoints)
    {
        QJsonArray points;
        for (const QPoint& p : imagePoints)
            points.append(pointJson(p));
        // Earlier strokes have left events of the same name, so the wait is for a higher count
        // than before and not just for any "stroke.done".
        const int before = peer.events(QStringLiteral("stroke.done")).size();
        peer.send(ImPeer::command(QStringLiteral("stroke"), {{"points", points}}));
        QVERIFY(!peer.waitFor(QStringLiteral("stroke.done"), kWaitMs,
                         [&](const ImPeer::Event&) {
                             return peer.events(QStringLiteral("stroke.done")).size() > before;
                         })
                     .name.isEmpty());
    }

    // A stroke of this process's board, in image points.
    void drawHere(const QVector<QPoint>& imagePoints)
    {
        if (!m_board->isPenMode())
            m_board->on_btnPen_clicked();
        QVector<QPoint> points;
        // Callers give positions on the page picture; the drawing helper needs them as positions
        // on the widget.
        for (const QPoint& p : imagePoints)
            points.append(BoardDriver::onPage(m_board.get(), p));
        BoardDriver::drawStroke(m_board.get(), points);
    }

    // The teacher turns the lesson to `page` (1-based); every board follows.
    void teacherTurnsTo(int page)
    {
        m_teacher.send(ImPeer::command(QStringLiteral("turn"), {{"page", page}}));
        // The page argument counts from 1 and the boards from 0. Waiting for both students' boards
        // matters because the tests draw right afterwards, and a stroke goes to the page shown at
        // that moment.
        QTRY_VERIFY_WITH_TIMEOUT(m_board->currentPage() == page - 1 && m_board->pendingPage() < 0, kWaitMs);
        int studentPage = -1;
        peerUnits(
            m_student, [page](const QJsonArray&, int current) { return current == page - 1; }, &studentPage);
        QCOMPARE(studentPage, page - 1);
    }

    QImage peerShot(ImPeer& peer, const QString& name)
    {
        const QString file = m_dir.filePath(name);
        const int before = peer.events(QStringLiteral("grabbed")).size();
        // The peer writes the picture to a file and reports it. Reading waits for a new "grabbed"
        // event; if no file was written, the returned image is null and fails the later comparison
        // by its size.
        peer.send(ImPeer::command(QStringLiteral("grab"), {{"path", file}}));
        peer.waitFor(QStringLiteral("grabbed"), kWaitMs,
            [&](const ImPeer::Event&) { return peer.events(QStringLiteral("grabbed")).size() > before; });
        return QImage(file);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        // The accounts of this process and of both peers are added before anybody connects.
        m_self.broker().addUser(kSelf, QStringLiteral("key"));
        m_self.broker().addUser(MqttImSdk::userNameFor(kSelf), QStringLiteral("session"));
        for (const QString& uid : {kTeacher, kStudent})
            ImPeer::admit(m_self.broker(), uid);
        QVERIFY2(m_self.start(kSelf, kClassId, &error), qPrintable(error));
        m_pdf = m_dir.filePath(QStringLiteral("lesson.pdf"));
        // Six pages cover the whole run: the tests use pages 1, 2 and 3, then 4 and 5 together,
        // then 6.
        QVERIFY(TestPdf::write(m_pdf, 6));

        UserList* members = UserList::instance();
        for (const QJsonValue& value : membersJson()) {
            UserInfo info;
            info.uid = value.toObject().value("uid").toString();
            info.userType = value.toObject().value("type").toInt();
            members->addUserInfo(info);
        }
        members->setTeacherIdx(0);
        members->setCurUserIdx(1);

        LessonTransports transports(kClassId, kSelf);
        QVERIFY2(transports.enter(LessonTransports::Both, kWaitMs), qPrintable(transports.error()));

        m_board = std::make_unique<WidgetWhiteBoard>();
        m_board->resize(800, 600);
        m_board->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_board.get()));
        m_boardLesson = BoardDriver::enterLesson(m_board.get(), members, kClassId);
        QVERIFY(m_board->openPdfFile(m_pdf));
        // Rendering finishes later than openPdfFile, so the first picture is awaited before the
        // peers join.
        QTRY_VERIFY_WITH_TIMEOUT(!m_board->pageImage().isNull(), kWaitMs);

        QVERIFY2(startPeer(m_teacher, kTeacher), qPrintable(m_teacher.errors().right(2000)));
        QVERIFY2(startPeer(m_student, kStudent), qPrintable(m_student.errors().right(2000)));
    }

    void cleanupTestCase()
    {
        // The peers leave first, then this board goes, and the message client is shut down last,
        // when no board is left to use it.
        m_teacher.stop();
        m_student.stop();
        m_board.reset();
        Singleton<MqttImSdk>::instance()->destory();
    }

    void longStrokeArrivesInThreeChunksAndPaintsAsOne()
    {
        teacherTurnsTo(1);
        if (!m_board->isPenMode())
            m_board->on_btnPen_clicked();
        BoardDriver::drawStroke(m_board.get(), BoardDriver::strokePath(m_board.get(), 120, QPoint(60, 60)));
        QCOMPARE(m_board->drawings().unitCount(0), 1);
        // The sender keeps one stroke of 120 points; only the transport divides it.
        QCOMPARE(static_cast<const DrawUnit*>(m_board->drawings().units(0).first())->points().size(), 120);

        const QJsonArray units = peerUnits(
            m_teacher, [](const QJsonArray& all, int) { return unitsOf(all, 0, kSelf).size() == 3; });
        const QVector<QJsonObject> chunks = unitsOf(units, 0, kSelf);
        QCOMPARE(chunks.size(), 3);
        // Each chunk after the first begins with the last point of the one before, so 120 points
        // travel as 50 + 50 + 22 = 122. Without the repeated points the painted line would have
        // gaps at the joints.
        QCOMPARE(chunks.at(0).value("points").toInt(), 50);
        QCOMPARE(chunks.at(1).value("points").toInt(), 50);
        QCOMPARE(chunks.at(2).value("points").toInt(), 22);
        QCOMPARE(chunks.at(1).value("first"), chunks.at(0).value("last"));
        QCOMPARE(chunks.at(2).value("first"), chunks.at(1).value("last"));

        // The teacher's board paints the three pieces exactly as this board paints its one stroke.
        const QImage here = m_board->grab().toImage();
        const QImage there = peerShot(m_teacher, QStringLiteral("teacher-page1.png"));
        QCOMPARE(differingPixels(here, there), 0);
    }

    void undoRemovesExactlyTheSendersStrokeEverywhere()
    {
        teacherTurnsTo(2);
        drawOnPeer(m_teacher, {{300, 80}, {340, 120}, {380, 80}});
        drawOnPeer(m_student, {{300, 200}, {340, 240}, {380, 200}});
        QTRY_COMPARE_WITH_TIMEOUT(m_board->drawings().unitCount(1), 2, kWaitMs);
        if (!m_board->isPenMode())
            m_board->on_btnPen_clicked();
        BoardDriver::drawStroke(m_board.get(), BoardDriver::strokePath(m_board.get(), 120, QPoint(40, 60)));
        // The student must hold all three chunks before drawing again, otherwise the two strokes
        // could end up in a different order there.
        peerUnits(m_student, [](const QJsonArray& all, int) { return unitsOf(all, 1, kSelf).size() == 3; });
        // The other student draws after this board's stroke: the newest foreign drawing everywhere.
        drawOnPeer(m_student, {{300, 400}, {340, 440}, {380, 400}});
        QTRY_COMPARE_WITH_TIMEOUT(m_board->drawings().unitCount(1), 4, kWaitMs);
        QCOMPARE(unitsOf(peerUnits(m_teacher,
                             [](const QJsonArray& all, int) { return unitsOf(all, 1).size() == 6; }),
                     1)
                     .size(),
            6);

        // The newest drawing on the page belongs to the other student, so undo has to pass over
        // it. One unit goes here, and at the peers all three chunks of that stroke must go.
        m_board->on_btnUndo_clicked();
        QCOMPARE(m_board->drawings().unitCount(1), 3);
        for (ImPeer* peer : {&m_teacher, &m_student}) {
            const QJsonArray units = peerUnits(
                *peer, [](const QJsonArray& all, int) { return unitsOf(all, 1, kSelf).isEmpty(); });
            QVERIFY(unitsOf(units, 1, kSelf).isEmpty());
            QCOMPARE(unitsOf(units, 1, kTeacher).size(), 1);
            QCOMPARE(unitsOf(units, 1, kStudent).size(), 2);
        }
    }

    void eraseClearsThePageOnlyWhenTheTeacherErases()
    {
        teacherTurnsTo(3);
        drawHere({{60, 60}, {120, 120}});
        drawOnPeer(m_student, {{200, 60}, {260, 120}});
        drawOnPeer(m_teacher, {{200, 300}, {260, 360}});
        QTRY_COMPARE_WITH_TIMEOUT(m_board->drawings().unitCount(2), 3, kWaitMs);
        // The teacher's board must have all three strokes before the erase is sent; a count taken
        // later would otherwise prove little.
        peerUnits(m_teacher, [](const QJsonArray& all, int) { return unitsOf(all, 2).size() == 3; });

        m_student.send(ImPeer::command(QStringLiteral("erase")));
        // A student's erase takes away just that student's stroke on every board, leaving two of
        // three.
        QTRY_COMPARE_WITH_TIMEOUT(m_board->drawings().unitCount(2), 2, kWaitMs);
        for (const DrawLayer* unit : m_board->drawings().units(2))
            QVERIFY(unit->uid() != kStudent);
        const QJsonArray atTeacher = peerUnits(
            m_teacher, [](const QJsonArray& all, int) { return unitsOf(all, 2, kStudent).isEmpty(); });
        QCOMPARE(unitsOf(atTeacher, 2).size(), 2);

        // The same command from the teacher empties the page for everybody, including the strokes
        // of others.
        m_teacher.send(ImPeer::command(QStringLiteral("erase")));
        QTRY_COMPARE_WITH_TIMEOUT(m_board->drawings().unitCount(2), 0, kWaitMs);
        const QJsonArray atStudent
            = peerUnits(m_student, [](const QJsonArray& all, int) { return unitsOf(all, 2).isEmpty(); });
        QVERIFY(unitsOf(atStudent, 2).isEmpty());
    }

    void pageTurnsAreObeyedOnlyFromTheTeacher()
    {
        teacherTurnsTo(4);
        // The student turns to page 5 and tells everybody, then draws there; once that stroke is
        // here, so is the page turn that went before it.
        m_student.send(ImPeer::command(QStringLiteral("turn"), {{"page", 5}}));
        drawOnPeer(m_student, {{100, 100}, {150, 150}});
        QTRY_COMPARE_WITH_TIMEOUT(m_board->drawings().unitCount(4), 1, kWaitMs);
        QCOMPARE(m_board->currentPage(), 3);
        // Not only is the page unchanged, no turn is waiting to be rendered either, so the view
        // cannot move a moment later.
        QCOMPARE(m_board->pendingPage(), -1);

        // The same page 5 is accepted as soon as the teacher turns to it, so it was the sender and
        // not the page that was refused before.
        teacherTurnsTo(5);
        QCOMPARE(m_board->currentPage(), 4);
    }

    void textBoxesRoundTrip()
    {
        teacherTurnsTo(6);
        if (!m_board->isTextMode())
            m_board->on_btnText_clicked();
        BoardDriver::typeText(m_board.get(), BoardDriver::onPage(m_board.get(), QPoint(60, 200)),
            QStringLiteral("Hello\nboard"), BoardDriver::onPage(m_board.get(), QPoint(20, 20)));
        QCOMPARE(m_board->drawings().unitCount(5), 1);
        // The cast gives null if the board stored some other kind of drawing, which the next check
        // catches.
        const auto* sent = dynamic_cast<const TextUnit*>(m_board->drawings().units(5).first());
        QVERIFY(sent);

        const QJsonArray units = peerUnits(
            m_teacher, [](const QJsonArray& all, int) { return unitsOf(all, 5, kSelf).size() == 1; });
        const QVector<QJsonObject> texts = unitsOf(units, 5, kSelf);
        QCOMPARE(texts.size(), 1);
        const QJsonObject received = texts.first();
        QCOMPARE(received.value("kind").toString(), QStringLiteral("text"));
        QCOMPARE(received.value("text").toString(), QStringLiteral("Hello\nboard"));
        QCOMPARE(received.value("fontSize").toInt(), sent->fontSize());
        const QRect r = sent->rect();
        // The peer reports edges, not width and height. QRect::right() is left + width - 1, so
        // both sides must use the same convention.
        QCOMPARE(received.value("rect").toArray(), (QJsonArray {r.left(), r.top(), r.right(), r.bottom()}));
        // HexArgb includes the alpha value, so a change in transparency would show as well.
        QCOMPARE(received.value("color").toString(), sent->color().name(QColor::HexArgb));

        QTRY_VERIFY(!m_board->findChild<TextInputBox*>()); // the editor is gone from this board
        // Grabbed only after the editor has gone, as an open input box would be painted here but
        // not on the teacher's board.
        const QImage here = m_board->grab().toImage();
        const QImage there = peerShot(m_teacher, QStringLiteral("teacher-page6.png"));
        QCOMPARE(differingPixels(here, there), 0);
    }
};

QTEST_MAIN(TestWhiteboardSync)
#include "test_whiteboardsync.moc"
