#include "session/chatsendstate.h"

void ChatSendState::set(State state, const QString& msgId)
{
    // A line the signalling layer did not take has no id, and no report will ever name it: it is
    // failed from the start rather than sending for ever.
    m_state = (state == Sending && msgId.isEmpty()) ? Failed : state;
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
    if (m_state != Failed || m_msgId.isEmpty() || !resender || !resender(m_msgId))
        return false;
    m_state = Sending;
    return true;
}

int ChatSendState::nextSpinnerFrame()
{
    static int frame = 1; // GUI thread only
    frame = frame % kSpinnerFrames + 1;
    return frame;
}
