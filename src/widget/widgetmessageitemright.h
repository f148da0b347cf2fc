#pragma once

#include "mgr/message/immsgtype.h"
#include "session/chatsendstate.h"
#include "widget/widgetmessageitembase.h"

#include <QTimer>
#include <utility>

class QLabel;

namespace Ui {
class WidgetMessageItemRight;
}

// A chat row of an own message: time and "Me" above a blue bubble with the text, or a thumbnail of
// the picture file, avatar on the right, and the message's send state beside the bubble: a spinner
// while the signalling transport has not reported on the message's id, a failure icon that resends
// the message when clicked, nothing once it was delivered. The row hears only the reports on its own
// message: the chat panel finds it by its message id and hands them to it.
class WidgetMessageItemRight : public WidgetMessageItemBase
{
    Q_OBJECT
public:
    explicit WidgetMessageItemRight(QWidget* parent = nullptr);
    ~WidgetMessageItemRight() override;

    // content: the text, or the picture's local file; msgId: the signalling id of the message.
    // The row starts sending.
    void bindData(const QString& content, IMMsgType type, const QString& head, const QString& msgId);
    // 0 sending (spinner), 1 failed (failure icon), 2 sent (no icon); keeps msgId.
    void setSendMessageState(int state, const QString& msgId);
    // What sends the failed message again when the failure icon is clicked (none: a click does
    // nothing).
    void setResender(ChatSendState::Resender resender) { m_resender = std::move(resender); }

    int sendMessageState() const { return m_state.state(); }
    QString messageId() const { return m_state.msgId(); }
    IMMsgType messageType() const { return m_type; }
    QString text() const;
    QLabel* sendStateLabel() const;
    bool isSpinning() const { return m_timer.isActive(); }

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void slot_onMessageSendError(QString msgId, int ecode);
    void slot_onMessageSendSuccess(QString msgId_);
    void slot_showLoadingImage();

private:
    void showState();

    Ui::WidgetMessageItemRight* ui;
    ChatSendState m_state;
    ChatSendState::Resender m_resender;
    QTimer m_timer;
    IMMsgType m_type = IMMsgType::Text;
};
