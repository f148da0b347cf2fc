/*
 * Feeds a fresh DeliveryTracker in every test with tracked messages and scripted transport
 * reports, then checks the returned outcomes and the records left behind. A message is registered
 * with track(), which says whether signalling took it and under which MQTT token. Signalling
 * reports name the message id, while MQTT reports carry the token and get the id back; report()
 * hides that difference from the table-driven test. The other tests follow a record beyond its
 * first send: resent, pushed out by newer failures, or cleared.
 */
#include "mgr/message/deliverytracker.h"

#include <QtTest>

namespace {
using Outcome = DeliveryTracker::Outcome;

const QString kId = QStringLiteral("sig-1");
const QString kText = QStringLiteral("{\"type\":1}");
constexpr int kToken = 41;

// "sig:ok", "sig:fail", "mqtt:ok", "mqtt:fail" as a transport reports on the message of kId.
Outcome report(DeliveryTracker& tracker, const QString& step)
{
    const bool delivered = step.endsWith(QLatin1String(":ok"));
    if (step.startsWith(QLatin1String("sig:")))
        return tracker.onSignallingReport(kId, delivered);
    QString id;
    // MQTT reports know the message by token alone, so the tracker has to find the id itself. A
    // mismatch is printed as a warning and does not change the outcome handed back.
    const Outcome outcome = tracker.onMqttReport(kToken, delivered, &id);
    if (outcome != Outcome::None && id != kId)
        qWarning("report for another message: %s", qPrintable(id));
    return outcome;
}
} // namespace

// The outcomes column carries a QList<Outcome>, which needs its element type known to the
// meta-type system. The macro has to stand at global scope, hence below the namespace.
Q_DECLARE_METATYPE(Outcome)

// The delivery records of followed messages: delivered at the first confirmation, failed only when
// no transport that took the message is left, a failed record kept (bounded) for its resend, and
// nothing left once the lesson ends.
class TestDeliveryTracker : public QObject
{
    Q_OBJECT
private slots:
    void reportsSettleTheMessageOnce_data()
    {
        QTest::addColumn<bool>("bySignalling");
        QTest::addColumn<bool>("byMqtt");
        QTest::addColumn<QStringList>("reports");
        QTest::addColumn<QList<Outcome>>("outcomes");
        QTest::addColumn<bool>("followedAfter");
        // "sig:fail mqtt:ok" becomes two steps. A row needs one outcome for each step, since the
        // test reads both lists with the same index.
        const auto steps = [](const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };
        QTest::newRow("signalling-confirms")
            << true << false << steps("sig:ok") << QList<Outcome> {Outcome::Delivered} << false;
        QTest::newRow("mqtt-confirms-after-signalling-failed")
            << true << true << steps("sig:fail mqtt:ok") << QList<Outcome> {Outcome::None, Outcome::Delivered}
            << false;
        QTest::newRow("one-failure-while-the-other-may-deliver")
            << true << true << steps("sig:fail") << QList<Outcome> {Outcome::None} << true;
        QTest::newRow("both-fail") << true << true << steps("sig:fail mqtt:fail")
                                   << QList<Outcome> {Outcome::None, Outcome::Failed} << true;
        QTest::newRow("both-fail-mqtt-first") << true << true << steps("mqtt:fail sig:fail")
                                              << QList<Outcome> {Outcome::None, Outcome::Failed} << true;
        QTest::newRow("a-late-failure-after-delivery-is-ignored")
            << true << true << steps("mqtt:ok sig:fail") << QList<Outcome> {Outcome::Delivered, Outcome::None}
            << false;
        QTest::newRow("the-only-transport-fails")
            << false << true << steps("mqtt:fail") << QList<Outcome> {Outcome::Failed} << true;
        QTest::newRow("a-report-after-the-failure-is-ignored")
            << true << false << steps("sig:fail sig:ok") << QList<Outcome> {Outcome::Failed, Outcome::None}
            << true;
        // Tracked with token -1, so the report on token 41 finds no message and yields None; the
        // signalling report then still delivers it.
        QTest::newRow("a-transport-that-never-took-it-has-no-say")
            << true << false << steps("mqtt:ok sig:ok") << QList<Outcome> {Outcome::None, Outcome::Delivered}
            << false;
    }

    void reportsSettleTheMessageOnce()
    {
        QFETCH(bool, bySignalling);
        QFETCH(bool, byMqtt);
        QFETCH(QStringList, reports);
        QFETCH(QList<Outcome>, outcomes);
        QFETCH(bool, followedAfter);
        DeliveryTracker tracker;
        // A token of -1 marks a message that MQTT did not take.
        tracker.track(kId, kText, bySignalling, byMqtt ? kToken : -1);
        QVERIFY(tracker.isFollowed(kId));
        for (int i = 0; i < reports.size(); ++i)
            QVERIFY2(report(tracker, reports.at(i)) == outcomes.at(i), qPrintable(reports.at(i)));
        QCOMPARE(tracker.isFollowed(kId), followedAfter);
        QCOMPARE(tracker.count(), followedAfter ? 1 : 0);
        const bool failed = outcomes.contains(Outcome::Failed);
        QCOMPARE(tracker.isFailed(kId), failed);
        QString text;
        // For a message that did not fail, failedText() returns false and the text stays empty,
        // which the next check confirms.
        QCOMPARE(tracker.failedText(kId, &text), failed);
        QCOMPARE(text, failed ? kText : QString());
    }

    void aResentMessageWaitsOnTheTransportsThatTookItAgain()
    {
        DeliveryTracker tracker;
        tracker.track(kId, kText, true, kToken);
        QVERIFY(tracker.onSignallingReport(kId, false) == Outcome::None);
        QVERIFY(tracker.onMqttReport(kToken, false) == Outcome::Failed);
        // No transport took it again: still failed, its text still kept.
        QVERIFY(!tracker.resent(kId, false, -1));
        QVERIFY(tracker.isFailed(kId));
        // Token 42 replaces 41 and signalling is out this time, so a single MQTT report decides
        // the resend.
        QVERIFY(tracker.resent(kId, false, kToken + 1));
        QVERIFY(!tracker.isFailed(kId));
        QCOMPARE(tracker.failedCount(), 0);
        QVERIFY(!tracker.failedText(kId, nullptr));
        // The first send's token says nothing about the resend.
        QVERIFY(tracker.onMqttReport(kToken, true) == Outcome::None);
        QString id;
        QVERIFY(tracker.onMqttReport(kToken + 1, true, &id) == Outcome::Delivered);
        QCOMPARE(id, kId);
        QCOMPARE(tracker.count(), 0);
        // Only a failed message is resent.
        tracker.track(kId, kText, true, -1);
        QVERIFY(!tracker.resent(kId, true, -1));
    }

    void failedRecordsAreBoundedOldestFirst()
    {
        DeliveryTracker tracker;
        // Ids run from 0 to kMaxFailed + 4. The five surplus failures push out 0 to 4, so 5 is the
        // oldest record left.
        const int sent = DeliveryTracker::kMaxFailed + 5;
        for (int i = 0; i < sent; ++i) {
            const QString id = QString::number(i);
            tracker.track(id, kText, true, -1);
            QVERIFY(tracker.onSignallingReport(id, false) == Outcome::Failed);
        }
        QCOMPARE(tracker.failedCount(), DeliveryTracker::kMaxFailed);
        QCOMPARE(tracker.count(), DeliveryTracker::kMaxFailed);
        QVERIFY(!tracker.isFollowed(QStringLiteral("4")));
        QVERIFY(tracker.isFailed(QStringLiteral("5")));
        QVERIFY(tracker.isFailed(QString::number(sent - 1)));
        // A resent one leaves the failed list; the next failure does not push another one out.
        QVERIFY(tracker.resent(QStringLiteral("5"), true, -1));
        // The resend of 5 brought the failed count down to kMaxFailed - 1, so this failure fills
        // the gap exactly and 6, now the oldest failed record, stays.
        tracker.track(QStringLiteral("new"), kText, true, -1);
        QVERIFY(tracker.onSignallingReport(QStringLiteral("new"), false) == Outcome::Failed);
        QVERIFY(tracker.isFailed(QStringLiteral("6")));
        QCOMPARE(tracker.failedCount(), DeliveryTracker::kMaxFailed);
    }

    void nothingIsLeftOnceTheLessonEnds()
    {
        DeliveryTracker tracker;
        // One message still waits on its transports and one has already failed, so clear() is
        // tested on both kinds of record.
        tracker.track(QStringLiteral("pending"), kText, true, kToken);
        tracker.track(kId, kText, true, -1);
        QVERIFY(tracker.onSignallingReport(kId, false) == Outcome::Failed);
        tracker.clear();
        QCOMPARE(tracker.count(), 0);
        QCOMPARE(tracker.failedCount(), 0);
        QVERIFY(!tracker.failedText(kId, nullptr));
        // Reports on the ended lesson's messages settle nothing.
        QVERIFY(tracker.onSignallingReport(QStringLiteral("pending"), true) == Outcome::None);
        QVERIFY(tracker.onMqttReport(kToken, true) == Outcome::None);
    }
};

// The tracker needs no window, so a QCoreApplication is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestDeliveryTracker)
#include "test_deliverytracker.moc"
