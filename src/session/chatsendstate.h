#pragma once

#include <QString>
#include <functional>

// The send state of one own chat line, driven by the signalling transport's reports for its message
// id: sending until a report for that id arrives, then sent or failed; a failed line goes back to
// sending only when the signalling transport takes it again.
class ChatSendState
{
public:
    enum State
    {
        Sending = 0,
        Failed = 1,
        Sent = 2,
    };
    // Sends the kept copy of a message again; false when the transport refuses.
    using Resender = std::function<bool(const QString& msgId)>;

    State state() const { return m_state; }
    QString msgId() const { return m_msgId; }

    // Keeps the id and enters the state (any of the three).
    void set(State state, const QString& msgId);
    // A report for msgId: failed or sent; false (nothing changes) for another line's id.
    bool onError(const QString& msgId);
    bool onSuccess(const QString& msgId);
    // Only a failed line with an id resends: true when the transport took it (the line is sending
    // again); false, and still failed, when it refused or there is nothing to resend.
    bool resend(const Resender& resender);

    // The frames of the sending spinner, numbered 1 to kSpinnerFrames; one counter for every line of
    // the program, never reset.
    static constexpr int kSpinnerFrames = 12;
    static int nextSpinnerFrame();

private:
    State m_state = Sending;
    QString m_msgId;
};
