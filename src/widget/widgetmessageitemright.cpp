/*
 * Shows an own message and follows its sending. bindData fills the row and puts it into Sending;
 * after that the success and error slots, or a click on the failure icon, go through m_state, and
 * showState draws icon and timer from it. m_state decides whether a report counts: the slots
 * redraw only when it returns true.
 */
#include "widget/widgetmessageitemright.h"

#include "ui_widgetmessageitemright.h"

#include <QMouseEvent>
#include <QtDebug>

namespace {
// Frame 3, for example, gives loading_3.png from the program's resources.
QString frameStyle(int frame)
{
    return QStringLiteral("background-image: url(:/image/loading/loading_%1.png);").arg(frame);
}
} // namespace

WidgetMessageItemRight::WidgetMessageItemRight(QWidget* parent)
    : WidgetMessageItemBase(parent)
    , ui(new Ui::WidgetMessageItemRight)
{
    ui->setupUi(this);
    ui->labelMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ui->labelMessage->setWordWrap(true);
    ui->labelName->setWordWrap(false);
    // A QLabel has no click signal, so its mouse events are caught in eventFilter.
    ui->labelSendState->installEventFilter(this);
    // Sets the pace of the spinner only; showState starts and stops the timer.
    m_timer.setInterval(300);
    connect(&m_timer, &QTimer::timeout, this, &WidgetMessageItemRight::slot_showLoadingImage);
}

WidgetMessageItemRight::~WidgetMessageItemRight()
{
    delete ui;
}

void WidgetMessageItemRight::bindData(
    const QString& content, IMMsgType type, const QString& head, const QString& msgId)
{
    m_type = type;
    if (type == IMMsgType::Text) {
        setTextAndSize(content, ui->labelMessage, this, ui->labelName->height());
    } else if (type == IMMsgType::Picture) {
        setLocalImage(content, ui->labelMessage, this);
    } else {
        qWarning("bindData:not recognized message type");
        return;
    }
    setHead(head, ui->labelHead);
    setTime(ui->labelTime);
    // Reached for known types only: a row with an unknown type gets neither a message id nor a
    // spinner.
    setSendMessageState(ChatSendState::Sending, msgId);
}

void WidgetMessageItemRight::setSendMessageState(int state, const QString& msgId)
{
    // state must be a ChatSendState value: the cast does not check it, and showState has no branch
    // for others, so icon and timer would stay as they were.
    m_state.set(static_cast<ChatSendState::State>(state), msgId);
    showState();
}

void WidgetMessageItemRight::showState()
{
    switch (m_state.state()) {
    case ChatSendState::Sending:
        ui->labelSendState->show();
        // The first frame is set by hand because the timer's first tick comes 300 ms later.
        ui->labelSendState->setStyleSheet(frameStyle(1));
        m_timer.start();
        break;
    case ChatSendState::Failed:
        ui->labelSendState->show();
        ui->labelSendState->setStyleSheet(
            QStringLiteral("background-image: url(:/image/class/icon_fail.png);"));
        // Without this the next tick would replace the failure icon with a spinner frame.
        m_timer.stop();
        break;
    case ChatSendState::Sent:
        ui->labelSendState->hide();
        m_timer.stop();
        break;
    }
}

void WidgetMessageItemRight::slot_showLoadingImage()
{
    ui->labelSendState->setStyleSheet(frameStyle(ChatSendState::nextSpinnerFrame()));
}

void WidgetMessageItemRight::slot_onMessageSendError(QString msgId, int ecode)
{
    Q_UNUSED(ecode)
    if (m_state.onError(msgId))
        showState();
}

void WidgetMessageItemRight::slot_onMessageSendSuccess(QString msgId_)
{
    if (m_state.onSuccess(msgId_))
        showState();
}

bool WidgetMessageItemRight::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->labelSendState && event->type() == QEvent::MouseButtonRelease) {
        // A click while the message is still being sent or after delivery is ignored, so it cannot
        // send the message twice.
        if (m_state.state() == ChatSendState::Failed) {
            // Sent again on the transports that take it; when none does the row stays failed.
            const bool resent = m_state.resend(m_resender);
            if (resent)
                showState();
            qInfo("sendMessageState:%d", int(m_state.state()));
        }
        // False lets the label handle the release as well.
        return false;
    }
    // The base class filters events too, so whatever is not handled here must reach it.
    return WidgetMessageItemBase::eventFilter(watched, event);
}

QString WidgetMessageItemRight::text() const
{
    return ui->labelMessage->text();
}

QLabel* WidgetMessageItemRight::sendStateLabel() const
{
    return ui->labelSendState;
}
