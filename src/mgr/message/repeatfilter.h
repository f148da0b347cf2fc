#pragma once

#include "mgr/message/receivedids.h"

#include <QString>

// Recognises a message dispatched before, however many messages came between: the uuids
// dispatched are remembered per sender, a verified copy's under the account its transport
// verified and an unverified copy's under the name it gives, apart, so a flood from one member (or
// forged copies in a member's name) makes the filter forget only that sender's older uuids. A
// repeat is a uuid either memory holds for the copy's named sender. The memories end with the
// lesson (clear()). GUI thread only.
class RepeatFilter
{
public:
    // How many uuids are remembered per sender; its oldest is forgotten first. Copies of one
    // message arrive within moments of each other, far inside this window.
    static constexpr int kDefaultPerSender = 10000;
    // Senders remembered at most in each memory; a new one beyond takes the place of the one heard
    // from least recently.
    static constexpr int kMaxSenders = 256;

    explicit RepeatFilter(int perSender = kDefaultPerSender, int maxSenders = kMaxSenders);

    // Whether sender's uuid was dispatched before; an empty uuid never is.
    bool isRepeat(const QString& sender, const QString& uuid) const;
    // Remembers a dispatched copy's uuid under its sender, in the memory of its kind.
    void remember(const QString& sender, const QString& uuid, bool verified);
    // Whether any sender's memory holds uuid.
    bool containsAny(const QString& uuid) const;
    // Uuids held over both memories.
    int count() const { return m_verified.count() + m_unverified.count(); }
    int senderCount() const { return m_verified.senderCount() + m_unverified.senderCount(); }
    void setPerSenderLimit(int perSender);
    // Forgets everything: the lesson ended.
    void clear();

private:
    ReceivedIds m_verified;
    ReceivedIds m_unverified;
};
