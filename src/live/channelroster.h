#pragma once

#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVector>

// Who is in the media channel, from the media server's list of publishing feeds. A member is known
// by its feed's id, which the server keeps unique in the room (a member publishes under its uid),
// never by the display name a publisher may set to anything. Turns the server's feed news into
// member news, each exactly once: a member joined, left, turned the camera off or on. Nothing here
// ever ends this member's own place: a feed under this member's uid is ignored (an earlier
// connection of ours on its way out); being signed in elsewhere is the signalling login's news.
class ChannelRoster
{
public:
    // Texts the publisher sets as its video stream's description.
    static const char* const kCameraOn;
    static const char* const kCameraOff;

    struct Feed
    {
        QString id;
        QString uid; // the member: the feed's id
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
        };
        Kind kind;
        QString uid;
        bool operator==(const Change& other) const { return kind == other.kind && uid == other.uid; }
    };

    // A publisher entry of the video room ("id", "streams"; "display" is not read); an invalid feed
    // when the entry lacks them. Ids may come as numbers or texts.
    static Feed parsePublisher(const QJsonObject& entry);

    // This member: its uid and its own feed id.
    void setSelf(const QString& uid, const QString& ownFeedId);
    // A feed of the join answer or announced later. newFeed says whether the caller should
    // subscribe to it.
    QVector<Change> addFeed(const Feed& feed, bool* newFeed);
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
