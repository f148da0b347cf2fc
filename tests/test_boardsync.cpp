#include "biz/whiteboard/drawunit.h"
#include "biz/whiteboard/wblimits.h"
#include "mgr/message/messageentity.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/message/whiteboardmsg.h"
#include "mgr/singleton.h"
#include "session/boardsync.h"
#include "session/lessoncontext.h"
#include "support/memberlistbuilder.h"
#include "support/messagecapture.h"
#include "utility/jsonutil.h"
#include "utility/userlist.h"

#include <QSignalSpy>
#include <QtTest>
#include <climits>
#include <memory>

namespace {
const QString kClassId = QStringLiteral("7001");
const QString kSelf = QStringLiteral("1001");
const QString kTeacher = QStringLiteral("2002");
const QString kOther = QStringLiteral("1003");

ImMsgInfo from(const QString& uid, bool verified = true)
{
    ImMsgInfo info;
    info.uid = uid;
    // As the signalling service verified it (or a message whose sender nobody vouched for).
    info.verifiedBy = verified ? ImVerifiedBy::Signalling : ImVerifiedBy::None;
    return info;
}

DrawUnitData strokeMessage(int page, const QVector<int>& packedPoints)
{
    DrawObjectDetail detail;
    detail.version = 1;
    detail.element.page = page;
    detail.element.type = 1;
    detail.element.size = 3;
    detail.element.color = 4278190335.0; // opaque red
    detail.element.ptArray = packedPoints;
    DrawUnitData data;
    data.objecttype = 1;
    data.atPage = page;
    data.classid = kClassId;
    data.objectdetail = toJsonString(detail);
    return data;
}

// A stroke message of `points` points (a short zigzag) drawn with a pen `width` wide.
DrawUnitData strokeOf(int points, int width)
{
    QVector<int> packed;
    packed.reserve(points);
    for (int i = 0; i < points; ++i)
        packed.append(((100 + i % 50) << 16) | (100 + i % 7));
    DrawUnitData data = strokeMessage(1, packed);
    DrawObjectDetail detail;
    fromJson(data.objectdetail, detail);
    detail.element.size = width;
    data.objectdetail = toJsonString(detail);
    return data;
}

WBTextData textMessage(int page)
{
    WBTextData text;
    text.classid = kClassId;
    text.page = page;
    text.rect = {0, (1000 << 16) | 1000};
    text.text = QStringLiteral("hi");
    text.fontSize = 300;
    return text;
}

// What signal_drawingReceived said, in order.
struct Received
{
    int page = 0;
    const DrawLayer* unit = nullptr;
    bool fromTeacher = false;
};

void recordReceived(BoardSync* sync, QVector<Received>* into)
{
    QObject::connect(sync, &BoardSync::signal_drawingReceived, sync,
        [into](int page, const DrawLayer* unit, bool fromTeacher) {
            into->append({page, unit, fromTeacher});
        });
}

int storedUnits(const BoardSync& sync)
{
    int stored = 0;
    for (int page : sync.drawings().pages())
        stored += sync.drawings().unitCount(page);
    return stored;
}
} // namespace

// The lesson's drawings and their sync with no board on screen: what a received drawing, undo,
// erasure and teacher's order do to the model and which signals tell a board about it. The slots
// are called as the message layer calls them (the transport is not involved here).
class TestBoardSync : public QObject
{
    Q_OBJECT
private:
    LessonPtr m_lesson;
    std::unique_ptr<BoardSync> m_sync;

    // A sync of the lesson over a document of 3 pages.
    void makeSync()
    {
        m_sync = std::make_unique<BoardSync>();
        m_sync->setLesson(m_lesson);
        m_sync->setDocument(true, 3);
    }

private slots:
    void initTestCase()
    {
        UserList* members = MemberListBuilder()
                                .classId(kClassId)
                                .teacher(kTeacher)
                                .student(kSelf)
                                .own()
                                .student(kOther)
                                .fill();
        m_lesson = std::make_shared<const LessonContext>(kSelf, false, members);
    }

    void init() { makeSync(); }
    void cleanup() { m_sync.reset(); }

    void receivedStrokeFromTheMessageLayerLandsInTheModelOnce()
    {
        QVector<Received> received;
        recordReceived(m_sync.get(), &received);
        QSignalSpy removed(m_sync.get(), &BoardSync::signal_drawingsRemoved);
        // The message layer's own signal, as its dispatch emits it for a received stroke.
        emit Singleton<SendAndReceiveMsg>::instance()->signal_receiveDrawMsg(
            from(kOther), strokeMessage(2, {(10 << 16) | 10, (20 << 16) | 30}));
        QCOMPARE(received.count(), 1);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(storedUnits(*m_sync), 1);
        QCOMPARE(m_sync->drawings().unitCount(1), 1);
        const auto* stroke = dynamic_cast<const DrawCurveUnit*>(m_sync->drawings().units(1).first());
        QVERIFY(stroke);
        QCOMPARE(stroke->uid(), kOther);
        QCOMPARE(stroke->points().size(), 2);
        // The signal names the page and the unit the model holds, and that no teacher drew it.
        QCOMPARE(received.first().page, 1);
        QCOMPARE(received.first().unit, static_cast<const DrawLayer*>(stroke));
        QCOMPARE(received.first().fromTeacher, false);
    }

    void receivedDrawingTellsWhetherTheVerifiedTeacherDrewIt_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<bool>("fromTeacher");
        QTest::newRow("teacher") << kTeacher << true << true;
        QTest::newRow("teacher-unverified") << kTeacher << false << false;
        QTest::newRow("student") << kOther << true << false;
    }

    void receivedDrawingTellsWhetherTheVerifiedTeacherDrewIt()
    {
        QFETCH(QString, sender);
        QFETCH(bool, verified);
        QFETCH(bool, fromTeacher);
        QVector<Received> received;
        recordReceived(m_sync.get(), &received);
        m_sync->slot_receiveDrawMsg(from(sender, verified), strokeMessage(1, {0, 65537}));
        m_sync->slot_receiveWBTextMsg(from(sender, verified), textMessage(1));
        QCOMPARE(received.count(), 2);
        for (const Received& one : qAsConst(received))
            QCOMPARE(one.fromTeacher, fromTeacher);
    }

    void receivedStrokesAndTextsOutsideTheDocumentAreRejected_data()
    {
        QTest::addColumn<bool>("documentOpen");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("kept");
        QTest::newRow("smallest-int") << true << INT_MIN << false;
        QTest::newRow("zero") << true << 0 << false;
        QTest::newRow("first") << true << 1 << true;
        QTest::newRow("last") << true << 3 << true;
        QTest::newRow("beyond-last") << true << 4 << false;
        QTest::newRow("largest-int") << true << INT_MAX << false;
        // Before a document is open any page above 0 is kept for when it opens.
        QTest::newRow("no-document-zero") << false << 0 << false;
        QTest::newRow("no-document-fourth") << false << 4 << true;
    }

    void receivedStrokesAndTextsOutsideTheDocumentAreRejected()
    {
        QFETCH(bool, documentOpen);
        QFETCH(int, page);
        QFETCH(bool, kept);
        m_sync->setDocument(documentOpen, documentOpen ? 3 : 0);
        QVector<Received> received;
        recordReceived(m_sync.get(), &received);
        m_sync->slot_receiveDrawMsg(from(kOther), strokeMessage(page, {0, 65537}));
        m_sync->slot_receiveWBTextMsg(from(kOther), textMessage(page));
        QCOMPARE(storedUnits(*m_sync), kept ? 2 : 0);
        QCOMPARE(received.count(), kept ? 2 : 0);
        if (kept)
            QCOMPARE(m_sync->drawings().unitCount(page - 1), 2);
    }

    // What another member may send, each bound at its default: at the bound kept, beyond it the
    // whole drawing dropped (never cut: the sender's own client sends no such drawing).
    void receivedDrawingsOverTheirBoundsAreDropped_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("chars"); // a text box instead of a stroke when not 0
        QTest::addColumn<bool>("kept");
        const int points = WbLimits::kDefaultMaxStrokePoints;
        const int width = WbLimits::kDefaultMaxPenWidth;
        const int chars = WbLimits::kDefaultMaxTextChars;
        QTest::newRow("points-at-bound") << points << 3 << 0 << true;
        QTest::newRow("points-beyond") << points + 1 << 3 << 0 << false;
        QTest::newRow("points-70000") << 70000 << 3 << 0 << false; // refused before its parse
        QTest::newRow("pen-at-bound") << 2 << width << 0 << true;
        QTest::newRow("pen-beyond") << 2 << width + 1 << 0 << false;
        QTest::newRow("pen-2000000") << 2 << 2000000 << 0 << false;
        QTest::newRow("pen-negative") << 2 << -1 << 0 << false;
        QTest::newRow("text-at-bound") << 0 << 0 << chars << true;
        QTest::newRow("text-beyond") << 0 << 0 << chars + 1 << false;
        QTest::newRow("text-300000") << 0 << 0 << 300000 << false;
    }

    void receivedDrawingsOverTheirBoundsAreDropped()
    {
        QFETCH(int, points);
        QFETCH(int, width);
        QFETCH(int, chars);
        QFETCH(bool, kept);
        QVector<Received> received;
        recordReceived(m_sync.get(), &received);
        MessageCapture logs;
        if (chars > 0) {
            WBTextData text = textMessage(1);
            text.text = QString(chars, QLatin1Char('w'));
            m_sync->slot_receiveWBTextMsg(from(kOther), text);
        } else {
            m_sync->slot_receiveDrawMsg(from(kOther), strokeOf(points, width));
        }
        QCOMPARE(storedUnits(*m_sync), kept ? 1 : 0);
        QCOMPARE(received.count(), kept ? 1 : 0);
        QCOMPARE(logs.contains(QStringLiteral(" dropped: ")), !kept);
    }

    // A page keeps at most its bound of received drawings; a flood against a full page is logged
    // once, and the page takes drawings again once some left it.
    void aFullPageDropsFurtherDrawingsAndSaysSoOnce()
    {
        const int bound = WbLimits::kDefaultMaxDrawingsPerPage;
        for (int i = 0; i < bound; ++i)
            m_sync->slot_receiveDrawMsg(from(kOther), strokeMessage(1, {0, 65537}));
        QCOMPARE(m_sync->drawings().unitCount(0), bound);
        QVector<Received> received;
        recordReceived(m_sync.get(), &received);
        MessageCapture logs;
        for (int i = 0; i < 100; ++i) {
            m_sync->slot_receiveDrawMsg(from(kTeacher), strokeMessage(1, {0, 65537}));
            m_sync->slot_receiveWBTextMsg(from(kTeacher), textMessage(1));
        }
        QCOMPARE(m_sync->drawings().unitCount(0), bound);
        QCOMPARE(received.count(), 0);
        int lines = 0;
        for (const QString& line : logs.messages())
            lines += line.contains(QStringLiteral("the most it keeps")) ? 1 : 0;
        QCOMPARE(lines, 1);
        // Other pages are not affected.
        m_sync->slot_receiveDrawMsg(from(kOther), strokeMessage(2, {0, 65537}));
        QCOMPARE(m_sync->drawings().unitCount(1), 1);
        // The member's erasure takes its drawings off: the page has room again.
        ErasureData erasure;
        erasure.classid = kClassId;
        erasure.toPage = 1;
        m_sync->slot_receiveErasureMsg(from(kOther), erasure);
        m_sync->slot_receiveDrawMsg(from(kTeacher), strokeMessage(1, {0, 65537}));
        QCOMPARE(m_sync->drawings().unitCount(0), 1);
    }

    // The own text box is cut to the bound the others keep, so both boards show the same text.
    void anOwnTextBoxIsCutToWhatTheOthersKeep()
    {
        const int bound = WbLimits::kDefaultMaxTextChars;
        auto* text = new TextUnit(Qt::red, kSelf, QStringLiteral("Sans"));
        text->setRect(QRect(QPoint(100, 100), QPoint(900, 300)));
        text->setText(QString(bound + 10, QLatin1Char('w')));
        m_sync->addOwnText(0, text);
        const auto* kept = dynamic_cast<const TextUnit*>(m_sync->drawings().units(0).value(0));
        QVERIFY(kept);
        QCOMPARE(kept->text().size(), bound);
        // A character of two UTF-16 units at the bound is not split.
        auto* emoji = new TextUnit(Qt::red, kSelf, QStringLiteral("Sans"));
        emoji->setText(QString(bound - 1, QLatin1Char('w')) + QString::fromUtf8("\U0001F600"));
        m_sync->addOwnText(0, emoji);
        const auto* second = dynamic_cast<const TextUnit*>(m_sync->drawings().units(0).value(1));
        QVERIFY(second);
        QCOMPARE(second->text(), QString(bound - 1, QLatin1Char('w')));
    }

    void receivedUndoErasesOnlyTheSendersWork()
    {
        // Other's three-piece stroke, then the teacher's stroke and the local user's.
        m_sync->slot_receiveDrawMsg(from(kOther), strokeMessage(1, {(10 << 16) | 10, (20 << 16) | 20}));
        m_sync->slot_receiveDrawMsg(from(kOther), strokeMessage(1, {(20 << 16) | 20, (30 << 16) | 30}));
        m_sync->slot_receiveDrawMsg(from(kOther), strokeMessage(1, {(30 << 16) | 30}));
        m_sync->slot_receiveDrawMsg(from(kTeacher), strokeMessage(1, {(30 << 16) | 30, (50 << 16) | 50}));
        m_sync->addDrawUnit(0, new DrawCurveUnit(3, Qt::red, kSelf));
        QCOMPARE(m_sync->drawings().unitCount(0), 5);
        QSignalSpy removed(m_sync.get(), &BoardSync::signal_drawingsRemoved);

        UnDrawData notANumber;
        notANumber.page = QStringLiteral("abc");
        m_sync->slot_receiveUnDrawMsg(from(kOther), notANumber);
        QCOMPARE(m_sync->drawings().unitCount(0), 5);
        UnDrawData outside;
        outside.page = QString::number(INT_MAX);
        m_sync->slot_receiveUnDrawMsg(from(kOther), outside);
        QCOMPARE(m_sync->drawings().unitCount(0), 5);
        QCOMPARE(removed.count(), 0);

        UnDrawData undo;
        undo.page = QStringLiteral("0");
        m_sync->slot_receiveUnDrawMsg(from(kOther), undo);
        QCOMPARE(m_sync->drawings().unitCount(0), 2); // all three pieces went, the teacher's stayed
        QStringList owners;
        for (const DrawLayer* unit : m_sync->drawings().units(0))
            owners << unit->uid();
        QCOMPARE(owners, (QStringList {kTeacher, kSelf}));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.first().at(0).toInt(), 0);
    }

    // The drawings a member sends to this member alone are those of a page it may hold already
    // (the member came back): one the page holds, same owner and same look, is not added twice; a
    // different one is, and on the lesson's channel every stroke counts, alike or not.
    void aDrawingSentToThisMemberAloneThatThePageHoldsIsNotAddedTwice_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::addColumn<QString>("secondSender");
        QTest::addColumn<QVector<int>>("secondPoints");
        QTest::addColumn<int>("units"); // on the page after the second stroke and text
        const QVector<int> same {(10 << 16) | 20, (30 << 16) | 40};
        QTest::newRow("direct-same") << true << kOther << same << 2;
        // The text is the same, the stroke is not.
        QTest::newRow("direct-other-points") << true << kOther << QVector<int> {(11 << 16) | 20} << 3;
        QTest::newRow("direct-other-owner") << true << kTeacher << same << 4;
        QTest::newRow("channel-same") << false << kOther << same << 4;
    }

    void aDrawingSentToThisMemberAloneThatThePageHoldsIsNotAddedTwice()
    {
        QFETCH(bool, direct);
        QFETCH(QString, secondSender);
        QFETCH(QVector<int>, secondPoints);
        QFETCH(int, units);
        QVector<Received> received;
        recordReceived(m_sync.get(), &received);
        m_sync->slot_receiveDrawMsg(from(kOther), strokeMessage(1, {(10 << 16) | 20, (30 << 16) | 40}));
        m_sync->slot_receiveWBTextMsg(from(kOther), textMessage(1));
        ImMsgInfo again = from(secondSender);
        again.direct = direct;
        m_sync->slot_receiveDrawMsg(again, strokeMessage(1, secondPoints));
        m_sync->slot_receiveWBTextMsg(again, textMessage(1));
        QCOMPARE(m_sync->drawings().unitCount(0), units);
        QCOMPARE(received.size(), units);
    }

    void erasingDependsOnTheSendersRole()
    {
        const auto fill = [&] {
            m_sync->addDrawUnit(1, new DrawCurveUnit(3, Qt::red, kSelf));
            m_sync->addDrawUnit(1, new DrawCurveUnit(3, Qt::red, kOther));
            m_sync->addDrawUnit(1, new DrawCurveUnit(3, Qt::red, kTeacher));
        };
        fill();
        QSignalSpy removed(m_sync.get(), &BoardSync::signal_drawingsRemoved);
        ErasureData erase;
        erase.toPage = 2;
        m_sync->slot_receiveErasureMsg(from(kOther), erase);
        QCOMPARE(m_sync->drawings().unitCount(1), 2);
        m_sync->slot_receiveErasureMsg(from(kTeacher), erase);
        QCOMPARE(m_sync->drawings().unitCount(1), 0);
        QCOMPARE(removed.count(), 2);
        fill();
        erase.toPage = INT_MIN;
        m_sync->slot_receiveErasureMsg(from(kTeacher), erase);
        QCOMPARE(m_sync->drawings().unitCount(1), 3);
        QCOMPARE(removed.count(), 2);
    }

    // Page turns and the countdown are the teacher's: from anyone else, from a sender no transport
    // verified, or before the sync knows its lesson, they are dropped with a log line.
    void teacherOrdersFromAnyoneElseAreDropped_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<bool>("withLesson");
        QTest::addColumn<bool>("obeyed");
        const QStringList orders {
            QStringLiteral("page turn"), QStringLiteral("countdown"), QStringLiteral("countdown stop")};
        for (const QString& order : orders) {
            const QByteArray name = order.toUtf8().replace(' ', '-');
            QTest::newRow(name + "/teacher") << order << kTeacher << true << true << true;
            QTest::newRow(name + "/student") << order << kOther << true << true << false;
            QTest::newRow(name + "/own") << order << kSelf << true << true << false;
            QTest::newRow(name + "/teacher-unverified") << order << kTeacher << false << true << false;
            QTest::newRow(name + "/no-lesson") << order << kTeacher << true << false << false;
        }
    }

    void teacherOrdersFromAnyoneElseAreDropped()
    {
        QFETCH(QString, order);
        QFETCH(QString, sender);
        QFETCH(bool, verified);
        QFETCH(bool, withLesson);
        QFETCH(bool, obeyed);
        if (!withLesson)
            m_sync->setLesson(nullptr);
        QSignalSpy turned(m_sync.get(), &BoardSync::signal_turnToPage);
        QSignalSpy counted(m_sync.get(), &BoardSync::signal_countDown);
        QSignalSpy stopped(m_sync.get(), &BoardSync::signal_countDownStop);
        MessageCapture log;
        if (order == QLatin1String("page turn")) {
            TurnToPageData turn;
            turn.toPage = 3;
            m_sync->slot_receiveTurnToPageMsg(from(sender, verified), turn);
            QCOMPARE(turned.count(), obeyed ? 1 : 0);
            if (obeyed)
                QCOMPARE(turned.first().at(0).toInt(), 2);
        } else if (order == QLatin1String("countdown")) {
            CountDownData data;
            data.classid = kClassId;
            data.seconds = 30;
            m_sync->slot_receiveCountDownMsg(from(sender, verified), data);
            QCOMPARE(counted.count(), obeyed ? 1 : 0);
            if (obeyed)
                QCOMPARE(counted.first().at(0).toInt(), 30);
        } else {
            m_sync->slot_receiveCountDownStopMsg(from(sender, verified));
            QCOMPARE(stopped.count(), obeyed ? 1 : 0);
        }
        QCOMPARE(turned.count() + counted.count() + stopped.count(), obeyed ? 1 : 0);
        QCOMPARE(
            log.contains(QStringLiteral("%1 not from the lesson's teacher, ignored").arg(order)), !obeyed);
    }

    void teacherOrdersOutOfRangeAreDropped()
    {
        QSignalSpy turned(m_sync.get(), &BoardSync::signal_turnToPage);
        QSignalSpy counted(m_sync.get(), &BoardSync::signal_countDown);
        TurnToPageData turn;
        turn.toPage = INT_MIN;
        m_sync->slot_receiveTurnToPageMsg(from(kTeacher), turn);
        turn.toPage = 0;
        m_sync->slot_receiveTurnToPageMsg(from(kTeacher), turn);
        CountDownData data;
        data.seconds = 0;
        m_sync->slot_receiveCountDownMsg(from(kTeacher), data);
        data.seconds = INT_MIN;
        m_sync->slot_receiveCountDownMsg(from(kTeacher), data);
        QCOMPARE(turned.count(), 0);
        QCOMPARE(counted.count(), 0);
    }

    void ownEditsChangeTheModelAndUndoTakesOnlyOwnWork()
    {
        auto* stroke = new DrawCurveUnit(3, Qt::red, kSelf);
        stroke->setStart(10, 10, 600, 800);
        stroke->appendPoint(40, 40, 600, 800);
        stroke->setEnd(80, 80, 600, 800);
        QVERIFY(stroke->isValid());
        m_sync->addOwnStroke(0, stroke);
        auto* dot = new DrawCurveUnit(3, Qt::red, kSelf); // no points: not a stroke, dropped
        m_sync->addOwnStroke(0, dot);
        m_sync->addDrawUnit(0, new DrawCurveUnit(3, Qt::red, kOther));
        QCOMPARE(m_sync->drawings().unitCount(0), 2);
        QVERIFY(m_sync->undoOwn(0));
        QCOMPARE(m_sync->drawings().unitCount(0), 1);
        QCOMPARE(m_sync->drawings().units(0).first()->uid(), kOther);
        QVERIFY(!m_sync->undoOwn(0)); // nothing of one's own left
        QVERIFY(!m_sync->undoOwn(2)); // an empty page
    }
};

QTEST_GUILESS_MAIN(TestBoardSync)
#include "test_boardsync.moc"
