/*
 * Holds each sender's ids twice, in a set for quick lookup and in a queue that gives the order of
 * eviction, beside a running total for all senders. A new id enters both and is then trimmed to
 * the limit. Each removal must lower the total too, because count() returns it without summing.
 */
#include "mgr/message/receivedids.h"

#include <QtGlobal>

ReceivedIds::ReceivedIds(int perSender, int maxSenders)
    : m_perSender(qMax(1, perSender))
    , m_maxSenders(qMax(1, maxSenders))
{
}

bool ReceivedIds::contains(const QString& sender, const QString& id) const
{
    const auto found = m_senders.constFind(sender);
    return found != m_senders.cend() && found->ids.contains(id);
}

bool ReceivedIds::containsAny(const QString& id) const
{
    for (const Memory& memory : m_senders) {
        if (memory.ids.contains(id))
            return true;
    }
    return false;
}

void ReceivedIds::remember(const QString& sender, const QString& id)
{
    if (id.isEmpty())
        return;
    auto found = m_senders.find(sender);
    if (found == m_senders.end()) {
        // Room is made before the insert, so the new sender, whose lastHeard is still 0, cannot be
        // picked as the oldest.
        if (m_senders.size() >= m_maxSenders)
            dropLeastRecentSender();
        found = m_senders.insert(sender, Memory());
    }
    Memory& memory = found.value();
    // Stamped before the duplicate check, so a repeat also keeps its sender recent: with A at 1
    // and B at 2, a repeat from A sets it to 3 and B is dropped next.
    memory.lastHeard = ++m_heard;
    if (memory.ids.contains(id))
        return;
    memory.ids.insert(id);
    memory.order.push_back(id);
    ++m_count;
    trim(memory);
}

void ReceivedIds::setPerSenderLimit(int perSender)
{
    m_perSender = qMax(1, perSender);
    for (Memory& memory : m_senders)
        trim(memory);
}

void ReceivedIds::clear()
{
    m_senders.clear();
    m_count = 0;
}

void ReceivedIds::trim(Memory& memory)
{
    // One pass is enough after a single insert; a limit lowered from 5 to 2 takes three passes on
    // a full memory.
    while (int(memory.order.size()) > m_perSender) {
        memory.ids.remove(memory.order.front());
        memory.order.pop_front();
        --m_count;
    }
}

void ReceivedIds::dropLeastRecentSender()
{
    auto oldest = m_senders.begin();
    for (auto it = m_senders.begin(); it != m_senders.end(); ++it) {
        if (it->lastHeard < oldest->lastHeard)
            oldest = it;
    }
    if (oldest == m_senders.end())
        return;
    m_count -= int(oldest->order.size());
    m_senders.erase(oldest);
}
