/*
 * Exercises a filter that remembers message uuids per sender and tells whether a copy from the
 * same sender has come before. The first two tests are table driven: a slot ending in _data
 * declares columns and rows, and Qt Test runs the slot of the same name once for each row, where
 * QFETCH reads the values by column name. Each run builds its own filter, so no memory carries
 * over between rows or tests. The checks pair isRepeat and containsAny, which look a uuid up, with
 * count and senderCount, which show how much is still held.
 */
#include "mgr/message/repeatfilter.h"

#include <QtTest>

// A repeat is a uuid its named sender's memory holds, verified and unverified copies remembered
// apart; one sender's flood makes only that sender's memory forget; nothing is left once the
// lesson ends.
class TestRepeatFilter : public QObject
{
    Q_OBJECT
private slots:
    void aRepeatIsTheSameSendersUuid_data()
    {
        QTest::addColumn<QString>("rememberedSender");
        QTest::addColumn<QString>("rememberedUuid");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<bool>("repeat");
        QTest::newRow("verified-copy-again") << "2002"
                                             << "u1" << true << "2002"
                                             << "u1" << true;
        QTest::newRow("unverified-copy-again") << "2002"
                                               << "u1" << false << "2002"
                                               << "u1" << true;
        QTest::newRow("another-uuid") << "2002"
                                      << "u1" << true << "2002"
                                      << "u2" << false;
        QTest::newRow("same-uuid-other-sender") << "2002"
                                                << "u1" << true << "3003"
                                                << "u1" << false;
        // Remembering an empty uuid stores nothing: the count check in the test expects 0 for this
        // row and 1 for the others. Otherwise two unrelated messages without a uuid would look
        // like copies of each other.
        QTest::newRow("empty-uuid-is-never-a-repeat") << "2002"
                                                      << "" << true << "2002"
                                                      << "" << false;
        QTest::newRow("case-matters") << "2002"
                                      << "ab" << true << "2002"
                                      << "AB" << false;
    }

    void aRepeatIsTheSameSendersUuid()
    {
        QFETCH(QString, rememberedSender);
        QFETCH(QString, rememberedUuid);
        QFETCH(bool, verified);
        QFETCH(QString, sender);
        QFETCH(QString, uuid);
        QFETCH(bool, repeat);
        RepeatFilter filter;
        // Asked before anything is remembered, so a later "repeat" can only come from the remember
        // call below; asking must not store the uuid either, or the negative rows would fail.
        QVERIFY(!filter.isRepeat(sender, uuid));
        filter.remember(rememberedSender, rememberedUuid, verified);
        QCOMPARE(filter.isRepeat(sender, uuid), repeat);
        QCOMPARE(filter.count(), rememberedUuid.isEmpty() ? 0 : 1);
    }

    void aFloodForgetsOnlyItsOwnSendersUuids_data()
    {
        QTest::addColumn<QString>("floodSender");
        QTest::addColumn<bool>("floodVerified");
        QTest::addColumn<bool>("teacherRemembered");
        QTest::newRow("another-member") << "3003" << true << true;
        // The flood carries the teacher's own id but is unverified. It has to push out only
        // unverified uuids, so the verified "order" survives; in the next row the flood is
        // verified too and does push it out.
        QTest::newRow("forged-copies-named-as-the-teacher") << "2002" << false << true;
        QTest::newRow("the-teacher-itself") << "2002" << true << false;
    }

    void aFloodForgetsOnlyItsOwnSendersUuids()
    {
        QFETCH(QString, floodSender);
        QFETCH(bool, floodVerified);
        QFETCH(bool, teacherRemembered);
        constexpr int kPerSender = 4;
        RepeatFilter filter(kPerSender, 8);
        filter.remember(QStringLiteral("2002"), QStringLiteral("order"), true);
        // With a limit of 4 this remembers 12 uuids, flood-0 to flood-11. The latest must still be
        // known and the first must be gone, whoever sent them.
        for (int i = 0; i < 3 * kPerSender; ++i)
            filter.remember(floodSender, QStringLiteral("flood-%1").arg(i), floodVerified);
        QCOMPARE(filter.isRepeat(QStringLiteral("2002"), QStringLiteral("order")), teacherRemembered);
        QVERIFY(filter.isRepeat(floodSender, QStringLiteral("flood-%1").arg(3 * kPerSender - 1)));
        QVERIFY(!filter.isRepeat(floodSender, QStringLiteral("flood-0")));
        // Two memories of 4 uuids at most can be involved here, hence the bound of 8: another
        // sender's beside the teacher's, or the verified and unverified ones of the same sender.
        QVERIFY(filter.count() <= 2 * kPerSender);
    }

    void aLowerLimitForgetsTheOldestAtOnce()
    {
        RepeatFilter filter;
        for (const char* uuid : {"a", "b", "c"})
            filter.remember(QStringLiteral("2002"), QString::fromLatin1(uuid), true);
        // Lowering the limit from the default must trim what is already held, without waiting for
        // another remember call. Of a, b and c only the newest, c, may stay.
        filter.setPerSenderLimit(1);
        QVERIFY(!filter.containsAny(QStringLiteral("a")));
        QVERIFY(filter.isRepeat(QStringLiteral("2002"), QStringLiteral("c")));
        QCOMPARE(filter.count(), 1);
    }

    void nothingIsLeftOnceTheLessonEnds()
    {
        RepeatFilter filter;
        filter.remember(QStringLiteral("2002"), QStringLiteral("u1"), true);
        // One verified and one unverified uuid, so that clear has to empty both kinds of memory.
        filter.remember(QStringLiteral("2002"), QStringLiteral("u2"), false);
        filter.clear();
        QCOMPARE(filter.count(), 0);
        // A count of 0 could still leave an empty entry behind for the sender; this rules that
        // out.
        QCOMPARE(filter.senderCount(), 0);
        QVERIFY(!filter.isRepeat(QStringLiteral("2002"), QStringLiteral("u1")));
        QVERIFY(!filter.containsAny(QStringLiteral("u2")));
    }
};

QTEST_GUILESS_MAIN(TestRepeatFilter)
#include "test_repeatfilter.moc"
