/*
 * Pairs two id memories, one for verified and one for unverified copies: a lookup asks both,
 * remembering writes to one, and limits and clearing apply to both.
 */
#include "mgr/message/repeatfilter.h"

RepeatFilter::RepeatFilter(int perSender, int maxSenders)
    : m_verified(perSender, maxSenders)
    , m_unverified(perSender, maxSenders)
{
}

bool RepeatFilter::isRepeat(const QString& sender, const QString& uuid) const
{
    // An id remembered from an unverified copy therefore makes a later verified copy under the
    // same sender a repeat as well, and the other way round.
    return !uuid.isEmpty() && (m_verified.contains(sender, uuid) || m_unverified.contains(sender, uuid));
}

void RepeatFilter::remember(const QString& sender, const QString& uuid, bool verified)
{
    (verified ? m_verified : m_unverified).remember(sender, uuid);
}

bool RepeatFilter::containsAny(const QString& uuid) const
{
    return m_verified.containsAny(uuid) || m_unverified.containsAny(uuid);
}

void RepeatFilter::setPerSenderLimit(int perSender)
{
    m_verified.setPerSenderLimit(perSender);
    m_unverified.setPerSenderLimit(perSender);
}

void RepeatFilter::clear()
{
    m_verified.clear();
    m_unverified.clear();
}
