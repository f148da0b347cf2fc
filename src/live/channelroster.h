#pragma once

#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVector>

// Who is in the media channel, from the media server's list of publishing feeds: one member (uid)
// may have more than one feed for a moment (the same account joining from another place). Turns
// the server's feed news into member news, each exactly once: a member joined, left, turned the
// camera off or on; or this member was pushed out by its own uid joining elsewhere.
class ChannelRoster
{
public:
    // Texts the publisher sets as its video stream's description.
    static const char* const kCameraOn;
    static const char* const kCameraOff;

    struct Feed
    {
        QString id;
        QString uid; // the feed's display name
        QString videoMid; // empty without video
        bool cameraOff = false;
        bool valid() const { return !id.isEmpty() && !uid.isEmpty(); }
    };

    struct Change
    {
        enum Kind
        {
            MemberJoined,
            MemberLeft,
            CameraOff,
            CameraOn,
            ForcedOffline,
        };
        Kind kind;
        QString uid;
        bool operator==(const Change& other) const { return kind == other.kind && uid == other.uid; }
    };

    // A publisher entry of the video room ("id", "display", "streams"); an invalid feed when the
    // entry lacks them. Ids may come as numbers or texts.
    static Feed parsePublisher(const QJsonObject& entry);

    // This member: its uid and its own feed id.
    void setSelf(const QString& uid, const QString& ownFeedId);
    // A feed of the join answer (fromEvent false) or announced later (true). newFeed says whether
    // the caller should subscribe to it.
    QVector<Change> addFeed(const Feed& feed, bool fromEvent, bool* newFeed);
    QVector<Change> removeFeed(const QString& feedId);

    // After a reconnection the server's list is read again: members seen before keep their place
    // (no second join) while each of their feeds counts as new again, to be received anew; those
    // missing at endResync leave. This holds for a connection lost before this member's own join
    // was complete too. False (and nothing changes) when no member is known.
    bool beginResync();
    QVector<Change> endResync();

    bool hasFeed(const QString& feedId) const { return m_feeds.contains(feedId); }
    Feed feed(const QString& feedId) const { return m_feeds.value(feedId); }
    QStringList feedIds() const { return m_feeds.keys(); }
    QStringList members() const { return m_members.keys(); }
    // Forgets everyone (leaving the channel); no news.
    void clear();

private:
    struct Member
    {
        QSet<QString> feeds;
        bool cameraOff = false;
    };

    QString m_selfUid;
    QString m_selfFeed;
    QMap<QString, Feed> m_feeds;
    QMap<QString, Member> m_members;
    bool m_resyncing = false;
};
