/*
 * Keeps two maps in step, feeds by id and members by uid, and returns the differences as lists of
 * changes for the caller to act on. parsePublisher turns a server entry into a Feed, addFeed and
 * removeFeed apply it, and a member lasts while it holds a feed. Between beginResync and endResync
 * members may stand without feeds, so setSelf comes before the first addFeed and each beginResync
 * that returns true needs its endResync.
 */
#include "live/channelroster.h"

#include <QJsonArray>
#include <QVariant>

const char* const ChannelRoster::kCameraOn = "camera-on";
const char* const ChannelRoster::kCameraOff = "camera-off";

namespace {

// Numbers go through a 64-bit integer because QString::number on a double keeps six digits:
// 1234567890 would become "1.23457e+09". Other JSON types give an empty id, which makes the feed
// invalid.
QString idText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toVariant().toLongLong());
    return QString();
}

// Server text kept to a sane size.
QString bounded(const QString& text)
{
    constexpr int kLimit = 256;
    return text.left(kLimit);
}

} // namespace

ChannelRoster::Feed ChannelRoster::parsePublisher(const QJsonObject& entry)
{
    Feed feed;
    // The feed returned here has an empty id, so valid() is false and addFeed ignores it.
    if (entry.value("dummy").toBool())
        return feed;
    feed.id = bounded(idText(entry.value("id")));
    feed.uid = feed.id;
    const QJsonArray streams = entry.value("streams").toArray();
    for (const QJsonValue& value : streams) {
        const QJsonObject stream = value.toObject();
        if (stream.value("type").toString() != QLatin1String("video") || stream.value("disabled").toBool())
            continue;
        feed.videoMid = bounded(stream.value("mid").toString());
        feed.cameraOff = stream.value("description").toString() == QLatin1String(kCameraOff);
        break;
    }
    return feed;
}

void ChannelRoster::setSelf(const QString& uid, const QString& ownFeedId)
{
    m_selfUid = uid;
    m_selfFeed = ownFeedId;
}

QVector<ChannelRoster::Change> ChannelRoster::addFeed(const Feed& feed, bool* newFeed)
{
    *newFeed = false;
    QVector<Change> changes;
    if (!feed.valid() || feed.id == m_selfFeed || feed.uid == m_selfUid)
        return changes;
    const bool known = m_feeds.contains(feed.id);
    m_feeds.insert(feed.id, feed);
    *newFeed = !known;
    // Must be read before operator[] below, which inserts a missing member.
    const bool memberKnown = m_members.contains(feed.uid);
    Member& member = m_members[feed.uid];
    member.feeds.insert(feed.id);
    if (!memberKnown) {
        changes.append({Change::MemberJoined, feed.uid});
        if (feed.cameraOff)
            changes.append({Change::CameraOff, feed.uid});
    } else if (member.cameraOff != feed.cameraOff) {
        // A member's camera is what its newest news says.
        changes.append({feed.cameraOff ? Change::CameraOff : Change::CameraOn, feed.uid});
    }
    member.cameraOff = feed.cameraOff;
    return changes;
}

QVector<ChannelRoster::Change> ChannelRoster::removeFeed(const QString& feedId)
{
    QVector<Change> changes;
    const auto found = m_feeds.find(feedId);
    if (found == m_feeds.end())
        return changes;
    // Copied, since the erase destroys the feed it is read from.
    const QString uid = found->uid;
    m_feeds.erase(found);
    auto member = m_members.find(uid);
    if (member == m_members.end())
        return changes;
    member->feeds.remove(feedId);
    // During a resync an emptied member stays, as its feed may still be listed again; endResync
    // decides.
    if (member->feeds.isEmpty() && !m_resyncing) {
        m_members.erase(member);
        changes.append({Change::MemberLeft, uid});
    }
    return changes;
}

bool ChannelRoster::beginResync()
{
    if (m_members.isEmpty())
        return false;
    m_resyncing = true;
    m_feeds.clear();
    // cameraOff is kept, so addFeed reports a camera switched during the outage.
    for (Member& member : m_members)
        member.feeds.clear();
    return true;
}

QVector<ChannelRoster::Change> ChannelRoster::endResync()
{
    m_resyncing = false;
    QVector<Change> changes;
    for (auto it = m_members.begin(); it != m_members.end();) {
        if (it->feeds.isEmpty()) {
            changes.append({Change::MemberLeft, it.key()});
            it = m_members.erase(it);
        } else {
            ++it;
        }
    }
    return changes;
}

void ChannelRoster::clear()
{
    m_feeds.clear();
    m_members.clear();
    m_resyncing = false;
}
