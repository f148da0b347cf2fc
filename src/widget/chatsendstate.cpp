/*
 * Keeps the sending state of one message. set() ties it to an id, reports with another or an empty
 * id change nothing, and a failed message returns to Sending through the caller's resender.
 */
#include "widget/chatsendstate.h"

void ChatSendState::set(State state, const QString& msgId)
{
    m_state = state;
    m_msgId = msgId;
}

bool ChatSendState::onError(const QString& msgId)
{
    if (msgId.isEmpty() || msgId != m_msgId)
        return false;
    m_state = Failed;
    return true;
}

bool ChatSendState::onSuccess(const QString& msgId)
{
    if (msgId.isEmpty() || msgId != m_msgId)
        return false;
    m_state = Sent;
    return true;
}

bool ChatSendState::resend(const Resender& resender)
{
    // The resender is called only for a failed message with an id; if it refuses, the state stays
    // Failed and can be tried again.
    if (m_state != Failed || m_msgId.isEmpty() || !resender || !resender(m_msgId))
        return false;
    m_state = Sending;
    return true;
}

int ChatSendState::nextSpinnerFrame()
{
    static int frame = 1; // GUI thread only
    // Counts from 1 to kSpinnerFrames and wraps: with 8 frames, 7 gives 8 and 8 gives 1. The
    // counter is shared by all callers.
    frame = frame % kSpinnerFrames + 1;
    return frame;
}
