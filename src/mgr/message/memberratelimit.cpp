/*
 * Limits received messages per sender with token buckets held in one hash. A message's sender and
 * verified state form the key, the bucket found or made for it is refilled for the time passed,
 * and then one token is taken or a drop is counted. The times given to one instance must come from
 * one clock, since each is compared with the bucket's last one.
 */
#include "mgr/message/memberratelimit.h"

#include "utility/logtext.h"
#include "utility/startupconfig.h"

#include <QtDebug>
#include <algorithm>

namespace {
// The bucket every new sender shares once the table is full.
const QString kOthersKey = QStringLiteral("\n*others");
} // namespace

int MemberRateLimit::perSecondFromConfig()
{
    const int value
        = StartupConfig::intValue(QStringLiteral("im/member_messages_per_second"), kDefaultPerSecond);
    return value > 0 ? value : kDefaultPerSecond;
}

// m_capacity is computed from m_perSecond, which therefore has to stay declared before it. At 200
// a second the capacity is 200 * 10 = 2000 tokens.
MemberRateLimit::MemberRateLimit(int perSecond)
    : m_perSecond(perSecond > 0 ? perSecond : kDefaultPerSecond)
    , m_capacity(double(m_perSecond) * kBurstSeconds)
{
    m_clock.start();
}

bool MemberRateLimit::admit(const QString& sender, bool verified)
{
    return admit(sender, verified, m_clock.elapsed());
}

void MemberRateLimit::refill(Bucket& bucket, qint64 nowMs) const
{
    // A time earlier than lastMs counts as no time passed, so a refill does not take tokens away.
    const qint64 elapsed = std::max<qint64>(0, nowMs - bucket.lastMs);
    // At 200 a second, 50 ms add 50 * 200 / 1000 = 10 tokens. Fractions are kept, so calls 1 ms
    // apart still add 0.2 each.
    bucket.tokens = std::min(m_capacity, bucket.tokens + double(elapsed) * m_perSecond / 1000.0);
    bucket.lastMs = nowMs;
}

MemberRateLimit::Bucket& MemberRateLimit::bucketFor(const QString& key, qint64 nowMs)
{
    auto found = m_buckets.find(key);
    if (found != m_buckets.end())
        return found.value();
    if (m_buckets.size() >= kMaxSenders - 1) {
        // A sender whose bucket is full again has nothing to remember.
        for (auto it = m_buckets.begin(); it != m_buckets.end();) {
            // Refilled before the test because the stored tokens date from the sender's last
            // message.
            refill(it.value(), nowMs);
            if (it.key() != kOthersKey && it->tokens >= m_capacity)
                it = m_buckets.erase(it);
            else
                ++it;
        }
    }
    // The last place of the table is kept for the shared bucket.
    const bool room = m_buckets.size() < kMaxSenders - 1;
    const QString& use = room ? key : kOthersKey;
    found = m_buckets.find(use);
    if (found != m_buckets.end())
        return found.value();
    Bucket fresh;
    fresh.tokens = m_capacity;
    fresh.lastMs = nowMs;
    return m_buckets.insert(use, fresh).value();
}

bool MemberRateLimit::admit(const QString& sender, bool verified, qint64 nowMs)
{
    // The prefix also keeps sender keys apart from kOthersKey, which begins with a line break.
    const QString key = (verified ? QStringLiteral("v:") : QStringLiteral("u:")) + sender;
    // The reference points into m_buckets, so nothing may insert or erase there while it is in
    // use.
    Bucket& bucket = bucketFor(key, nowMs);
    refill(bucket, nowMs);
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        bucket.dropping = false;
        return true;
    }
    ++m_dropped;
    if (!bucket.dropping) {
        bucket.dropping = true;
        qWarning().noquote() << QStringLiteral(
            "messages from %1 (%2) beyond %3 a second: dropped until they slow down")
                                    .arg(LogText::cut(sender),
                                        QLatin1String(verified ? "verified" : "not verified"))
                                    .arg(m_perSecond);
    }
    return false;
}
