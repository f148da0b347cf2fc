// The media channel's roster when the server's list is read again after a lost connection: every
// feed of a known member is received anew (a connection lost before the member's own join was
// complete included), nobody joins twice, and who is missing from the new list leaves.

#include "live/channelroster.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

Q_DECLARE_METATYPE(QVector<ChannelRoster::Change>)

namespace {

ChannelRoster::Feed feedOf(const QString& uid)
{
    ChannelRoster::Feed feed;
    feed.id = uid + QStringLiteral("-feed");
    feed.uid = uid;
    feed.videoMid = QStringLiteral("1");
    return feed;
}

} // namespace

class TestChannelRoster : public QObject
{
    Q_OBJECT

private slots:
    void readingTheListAgain_data()
    {
        QTest::addColumn<QStringList>("before"); // members known when the connection was lost
        QTest::addColumn<QStringList>("after"); // members in the new join answer
        QTest::addColumn<bool>("resync");
        QTest::addColumn<QStringList>("received"); // feeds to be received anew
        QTest::addColumn<QVector<ChannelRoster::Change>>("changes"); // news, in order

        using C = ChannelRoster::Change;
        QTest::newRow("nobody-known") << QStringList() << QStringList {"2"} << false << QStringList {"2"}
                                      << QVector<C> {{C::MemberJoined, "2"}};
        QTest::newRow("member-still-there")
            << QStringList {"2"} << QStringList {"2"} << true << QStringList {"2"} << QVector<C>();
        QTest::newRow("member-gone") << QStringList {"2", "3"} << QStringList {"3"} << true
                                     << QStringList {"3"} << QVector<C> {{C::MemberLeft, "2"}};
        QTest::newRow("member-new") << QStringList {"2"} << QStringList {"2", "4"} << true
                                    << QStringList {"2", "4"} << QVector<C> {{C::MemberJoined, "4"}};
    }

    void readingTheListAgain()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(bool, resync);
        QFETCH(QStringList, received);
        QFETCH(QVector<ChannelRoster::Change>, changes);

        ChannelRoster roster;
        roster.setSelf(QStringLiteral("1"), QStringLiteral("1-first"));
        bool isNew = false;
        for (const QString& uid : before)
            roster.addFeed(feedOf(uid), &isNew);

        // The next attempt joins under a new feed id of its own and reads the server's list.
        roster.setSelf(QStringLiteral("1"), QStringLiteral("1-second"));
        QCOMPARE(roster.beginResync(), resync);
        QVector<ChannelRoster::Change> news;
        QStringList receive;
        ChannelRoster::Feed own = feedOf(QStringLiteral("1"));
        own.id = QStringLiteral("1-first"); // the first attempt's feed, on its way out
        news += roster.addFeed(own, &isNew);
        QVERIFY(!isNew);
        for (const QString& uid : after) {
            news += roster.addFeed(feedOf(uid), &isNew);
            if (isNew)
                receive.append(uid);
        }
        if (resync)
            news += roster.endResync();
        QCOMPARE(receive, received);
        QCOMPARE(news, changes);
        QCOMPARE(roster.members(), after);
    }

    // A member is the feed's id, which the server keeps unique; the display name a publisher sets
    // names nobody, and a feed under this member's own uid changes nothing here.
    void membersAreTheServersFeedIds()
    {
        const ChannelRoster::Feed claimed = ChannelRoster::parsePublisher(QJsonObject {{"id", "10003"},
            {"display", "20001"}, {"streams", QJsonArray {QJsonObject {{"type", "video"}, {"mid", "1"}}}}});
        QCOMPARE(claimed.uid, QString("10003"));
        ChannelRoster roster;
        roster.setSelf(QStringLiteral("20001"), QStringLiteral("20001"));
        bool isNew = false;
        QCOMPARE(roster.addFeed(claimed, &isNew),
            (QVector<ChannelRoster::Change> {{ChannelRoster::Change::MemberJoined, "10003"}}));
        QCOMPARE(roster.members(), QStringList {"10003"});
        ChannelRoster::Feed ownElsewhere = feedOf(QStringLiteral("20001"));
        QVERIFY(roster.addFeed(ownElsewhere, &isNew).isEmpty());
        QVERIFY(!isNew);
        QCOMPARE(roster.members(), QStringList {"10003"});
    }
};

QTEST_MAIN(TestChannelRoster)
#include "test_channelroster.moc"
