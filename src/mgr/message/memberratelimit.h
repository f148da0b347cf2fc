#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>

// How many received messages each sender may have taken in: a bucket per sender that fills at
// `perSecond` messages a second up to kBurstSeconds seconds' worth, so a member may send a burst
// (a page of drawings handed to a member who joins) but not a flood. A message beyond it is
// dropped before anything reads, logs, remembers or answers it; the first drop of a burst is
// logged, the next only after that sender got a message through again.
//
// A sender is the account a transport verified, or, for a copy nobody verified, the name it
// carries: the two count apart, so forged copies named as a member never use up that member's own
// verified messages. The table is bounded: beyond kMaxSenders, senders whose bucket is full again
// are forgotten and any other new one shares one bucket.
class MemberRateLimit
{
public:
    static constexpr int kDefaultPerSecond = 200;
    static constexpr int kBurstSeconds = 10;
    static constexpr int kMaxSenders = 256;

    // im/member_messages_per_second of the start-up configuration (a value below 1 keeps the
    // default).
    static int perSecondFromConfig();

    explicit MemberRateLimit(int perSecond = perSecondFromConfig());

    // True when the message of `sender` may pass, at the layer's own clock.
    bool admit(const QString& sender, bool verified);
    // The same at `nowMs` of a monotonic clock (the tests' clock).
    bool admit(const QString& sender, bool verified, qint64 nowMs);

    int perSecond() const { return m_perSecond; }
    // Messages dropped since the limit was made.
    qint64 dropped() const { return m_dropped; }
    int senderCount() const { return m_buckets.size(); }
    // Forgets every sender's bucket: the lesson ended (the count of drops stays).
    void clear() { m_buckets.clear(); }

private:
    struct Bucket
    {
        double tokens = 0.0;
        qint64 lastMs = 0;
        bool dropping = false; // the drop of this burst is logged
    };
    Bucket& bucketFor(const QString& key, qint64 nowMs);
    void refill(Bucket& bucket, qint64 nowMs) const;

    int m_perSecond;
    double m_capacity;
    QHash<QString, Bucket> m_buckets;
    QElapsedTimer m_clock;
    qint64 m_dropped = 0;
};
