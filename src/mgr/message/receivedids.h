#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <deque>

// The ids of the messages received, remembered per sender so that a repeat is recognised however
// many messages others sent in between: each sender's memory keeps its newest `perSender` ids, so a
// member who floods the lesson forgets only its own. At most `maxSenders` senders are kept; a new
// one beyond takes the place of the one heard from least recently.
class ReceivedIds
{
public:
    ReceivedIds(int perSender, int maxSenders);

    bool contains(const QString& sender, const QString& id) const;
    // Whether any sender's memory holds id.
    bool containsAny(const QString& id) const;
    // Remembers id under sender (an empty id is never remembered).
    void remember(const QString& sender, const QString& id);
    // Ids held, over every sender.
    int count() const { return m_count; }
    int senderCount() const { return m_senders.size(); }
    // Changes the limit per sender (at least 1); a memory above it forgets its oldest.
    void setPerSenderLimit(int perSender);
    void clear();

private:
    struct Memory
    {
        QSet<QString> ids;
        std::deque<QString> order; // oldest first
        quint64 lastHeard = 0;
    };
    void trim(Memory& memory);
    void dropLeastRecentSender();

    QHash<QString, Memory> m_senders;
    int m_perSender;
    int m_maxSenders;
    int m_count = 0;
    quint64 m_heard = 0;
};
