#include "mgr/message/memberratelimit.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/message/whiteboardmsg.h"
#include "mgr/singleton.h"
#include "support/memberlistbuilder.h"
#include "support/messagecapture.h"
#include "utility/userlist.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
const QString kClassId = QStringLiteral("7501");
const QString kSelf = QStringLiteral("1001");
const QString kTeacher = QStringLiteral("2002");
const QString kOther = QStringLiteral("1003");
// The rate the layer of this test reads from its configuration (set before the layer is made).
constexpr int kLayerPerSecond = 5;

int linesWith(const MessageCapture& capture, const QString& text)
{
    int count = 0;
    for (const QString& line : capture.messages())
        count += line.contains(text) ? 1 : 0;
    return count;
}

const QString kDropLine = QStringLiteral("dropped until they slow down");
} // namespace

// How many messages a sender may have taken in: a burst of up to ten seconds' worth passes, what
// goes beyond is dropped with one log line per burst, the share grows back with time, and forged
// copies named as a member never use up that member's verified share.
class TestMemberRateLimit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("NORVALE_IM_MEMBER_MESSAGES_PER_SECOND", QByteArray::number(kLayerPerSecond));
        MemberListBuilder().classId(kClassId).teacher(kTeacher).student(kSelf).own().student(kOther).fill();
    }

    void aBurstBeyondTheShareIsDroppedAndLoggedOnce_data()
    {
        QTest::addColumn<int>("perSecond");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("passed");
        const int burst = MemberRateLimit::kBurstSeconds;
        QTest::newRow("within-the-burst") << 20 << 20 * burst << 20 * burst;
        QTest::newRow("one-beyond") << 20 << 20 * burst + 1 << 20 * burst;
        QTest::newRow("flood") << 200 << 50000 << 200 * burst;
    }

    void aBurstBeyondTheShareIsDroppedAndLoggedOnce()
    {
        QFETCH(int, perSecond);
        QFETCH(int, sent);
        QFETCH(int, passed);
        MemberRateLimit limit(perSecond);
        MessageCapture logs;
        int admitted = 0;
        for (int i = 0; i < sent; ++i)
            admitted += limit.admit(kOther, true, 1000) ? 1 : 0; // all at one instant
        QCOMPARE(admitted, passed);
        QCOMPARE(limit.dropped(), qint64(sent - passed));
        QCOMPARE(linesWith(logs, kDropLine), sent > passed ? 1 : 0);
    }

    void theShareGrowsBackAndTheNextBurstIsLoggedAgain()
    {
        MemberRateLimit limit(10);
        MessageCapture logs;
        const int capacity = 10 * MemberRateLimit::kBurstSeconds;
        for (int i = 0; i < capacity + 5; ++i)
            limit.admit(kOther, true, 0);
        QCOMPARE(linesWith(logs, kDropLine), 1);
        // Half a second later: five more pass, the sixth is dropped: a new burst, a new line.
        for (int i = 0; i < 5; ++i)
            QVERIFY(limit.admit(kOther, true, 500));
        QVERIFY(!limit.admit(kOther, true, 500));
        QCOMPARE(linesWith(logs, kDropLine), 2);
        // A long pause fills the share up to the burst, not beyond.
        int admitted = 0;
        for (int i = 0; i < 2 * capacity; ++i)
            admitted += limit.admit(kOther, true, 3600000) ? 1 : 0;
        QCOMPARE(admitted, capacity);
    }

    void forgedCopiesNeverUseUpAMembersVerifiedShare()
    {
        MemberRateLimit limit(10);
        const int capacity = 10 * MemberRateLimit::kBurstSeconds;
        for (int i = 0; i < 3 * capacity; ++i)
            limit.admit(kTeacher, false, 0); // named as the teacher, verified by nobody
        QVERIFY(!limit.admit(kTeacher, false, 0));
        for (int i = 0; i < capacity; ++i)
            QVERIFY2(
                limit.admit(kTeacher, true, 0), qPrintable(QStringLiteral("verified message %1").arg(i)));
        // Another member's share is its own.
        QVERIFY(limit.admit(kOther, true, 0));
    }

    void inventedSendersShareOneBucketOnceTheTableIsFull()
    {
        MemberRateLimit limit(1);
        const int capacity = MemberRateLimit::kBurstSeconds;
        int admitted = 0;
        const int names = MemberRateLimit::kMaxSenders + 5000;
        for (int i = 0; i < names; ++i)
            admitted += limit.admit(QStringLiteral("invented%1").arg(i), false, 0) ? 1 : 0;
        QVERIFY(limit.senderCount() <= MemberRateLimit::kMaxSenders);
        // Each sender of the full table had its share; every later one shared a single share.
        QCOMPARE(admitted, (MemberRateLimit::kMaxSenders - 1) + capacity);
        // A member still has a share of its own once idle senders are forgotten.
        QVERIFY(limit.admit(kTeacher, true, 3600000));
    }

    // Through the message layer: what is dropped is neither handed on nor remembered, so a copy
    // that comes once the sender slowed down still passes.
    void theLayerDropsAFloodBeforeItsDispatch()
    {
        SendAndReceiveMsg* layer = Singleton<SendAndReceiveMsg>::instance();
        QCOMPARE(layer->rateLimit().perSecond(), kLayerPerSecond);
        QSignalSpy drawn(layer, &SendAndReceiveMsg::signal_receiveDrawMsg);
        MessageCapture logs;
        const int capacity = kLayerPerSecond * MemberRateLimit::kBurstSeconds;
        QStringList uuids;
        for (int i = 0; i < capacity + 20; ++i) {
            DrawUnitData stroke;
            stroke.classid = kClassId;
            stroke.atPage = 1;
            const auto built = layer->buildMsg(stroke, IMMsgType::WBDraw, kOther);
            uuids.append(built.second);
            layer->receiveVerifiedMsg(built.first, kOther, ImVerifiedBy::Signalling);
        }
        // The sending took well under a second: at most a few more grew back meanwhile.
        QVERIFY2(drawn.count() >= capacity && drawn.count() < capacity + 5,
            qPrintable(QString::number(drawn.count())));
        QCOMPARE(linesWith(logs, kDropLine), 1);
        QVERIFY(!layer->hasReceivedUuid(uuids.last()));
        // Another member is not held back by the flood.
        DrawUnitData stroke;
        stroke.classid = kClassId;
        stroke.atPage = 1;
        layer->receiveVerifiedMsg(
            layer->buildMsg(stroke, IMMsgType::WBDraw, kTeacher).first, kTeacher, ImVerifiedBy::Signalling);
        QCOMPARE(drawn.last().at(0).value<ImMsgInfo>().uid, kTeacher);
    }
};

QTEST_MAIN(TestMemberRateLimit)
#include "test_memberratelimit.moc"
