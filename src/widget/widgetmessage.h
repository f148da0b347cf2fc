#pragma once

#include "biz/httpapi/studentapis.h"
#include "mgr/http/baseentity.h"
#include "mgr/message/chatmsg.h"
#include "mgr/message/immsgtype.h"
#include "mgr/message/messageentity.h"
#include "session/lessoncontext.h"
#include "utility/userlist.h"

#include <QHash>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

class EntityNetworkReplyHolder;
class QListWidget;
class QTextEdit;
class UserList;
class WidgetMessageItemRight;
class WidgetTranslate;

namespace Ui {
class WidgetMessage;
}

// The chat column of the class page: the lesson's messages as rows (received on the left, own on
// the right with their send state) above an input area with the text box, the send button and its
// Enter / Ctrl+Enter menu, and the picture, screen-cut and translation buttons. Texts go out as Text
// (1) messages, pictures are uploaded first and go out as Picture (2) messages with their address;
// every sent line is also stored on the server. The owner hands in the lesson (setLesson) before the first
// message. A line longer than ChatLines::maxLineChars is refused before sending (the user is told)
// and dropped on receipt (logged). Received rows are laid out a few per pass of the event loop, so
// a flood of lines never blocks the window; own rows join them in order. The panel keeps the last
// ChatLines::maxRows rows. The message layer's delivery report on an own line goes to the row of
// that line alone, found by its message id.
class WidgetMessage : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetMessage(QWidget* parent = nullptr);
    ~WidgetMessage() override;

    void setLesson(LessonPtr lesson);
    // The observer's panel: the chat only, without the input area.
    void supervisionWidgetMessage();

    // Send the payload on every transport and return the signalling id of the send, under which
    // its row follows the delivery.
    QString sendTextMsg(const TextMessage& message);
    QString sendImageMsg(const ImageMessage& message);
    void saveChatContents(const ChatContent& chat);

    // At most this many rows, and rows for at most this long, are laid out per pass of the event
    // loop.
    static constexpr int kRowsPerPass = 8;
    // The height of one line of plain text in font as a text document lays it out.
    static int documentLineHeight(const QFont& font);

    static constexpr int kPassBudgetMs = 10;
    static constexpr int kPromptSeconds = 2;

    bool isCtrlEnterMode() const { return m_ctrlEnterMode; }
    // Rows received (or sent behind received ones) that are not laid out yet.
    int pendingRowCount() const { return m_pendingRows.size(); }
    // The rows in the order shown (WidgetMessageItemLeft or WidgetMessageItemRight).
    int rowCount() const;
    QWidget* rowAt(int index) const;
    // The own row still followed under msgId (sending or failed); null when none is.
    WidgetMessageItemRight* ownRow(const QString& msgId) const;
    QTextEdit* textEdit() const;
    QListWidget* listWidget() const;
    WidgetTranslate* translateWidget() const { return m_translate; }
    bool isSendModeMenuVisible() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void signal_clickCutImage();
    void signal_clickCutImageFinish();
    void signal_hideMessageWidget();

public slots:
    void slot_receiveTextMsg(ImMsgInfo info, TextMessage text);
    void slot_receiveImageMsg(ImMsgInfo info, ImageMessage image);
    void slot_send();
    void slot_SendImage(QString imageFile);
    void slot_cutImage();
    void slot_tran(QString tran);
    void slot_RadioEnterClickFruits();
    void slot_RadioCtrlEnterClickFruits();
    void slot_onStart_getChatPicUrl();
    void slot_onFinish_getChatPicUrl();
    void slot_onSuccess_getChatPicUrl(QString response);
    void slot_onFailure_getChatPicUrl(BaseEntity entity);
    void slot_onStart_saveChatContent();
    void slot_onFinish_saveChatContent();
    void slot_onSuccess_saveChatContent(QString response);
    void slot_onFailure_saveChatContent(BaseEntity entity);
    void slot_messageWidgetHide();

    void on_btnPic_clicked();
    void on_btnCut_clicked();
    void on_btnMenu_clicked();
    void on_btnTranslate_clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    UserInfo ownMember() const;
    // The member list's record of a chat message's verified sender; false (logged) when there is none.
    bool chatSender(const ImMsgInfo& info, UserInfo& sender) const;
    // Binds an own row and follows it under its message id.
    void bindOwnRow(
        WidgetMessageItemRight* row, const QString& content, IMMsgType type, const QString& msgId);
    // The message layer's report on an own line: to the row of msgId, if any.
    void onDeliveryReport(const QString& msgId, bool delivered);
    void addRow(QWidget* row, bool scroll = true);
    // Lays out an own row at once, or behind the received rows still waiting.
    void addOwnRow(QWidget* row);
    // A row made when its turn comes.
    void queueRow(std::function<QWidget*()> makeRow);
    void layoutPendingRows();
    // Removes the oldest rows past ChatLines::maxRows.
    void trimRows();
    const UserList* members() const;
    void addFailedPictureRow(const QString& path);
    void placeTranslate();
    // Sizes the text box to whole lines inside its frame's border (the frame's height is fixed:
    // the class page has no room for more); a longer text scrolls inside it.
    void fitInputLines();
    // Appends text as a new paragraph at the end of the text box (plain text) and puts the cursor
    // after it.
    void appendParagraph(const QString& text);

    Ui::WidgetMessage* ui;
    QPointer<EntityNetworkReplyHolder> m_uploadRequest;
    QPointer<EntityNetworkReplyHolder> m_saveRequest;
    // The local file of each running upload: every reply is handled with its own picture.
    QHash<EntityNetworkReplyHolder*, QString> m_uploadFiles;
    LessonPtr m_lesson;
    // The own rows by message id, while a report may still come for them.
    QHash<QString, QPointer<WidgetMessageItemRight>> m_ownRows;
    bool m_ctrlEnterMode = false;
    WidgetTranslate* m_translate = nullptr;
    QQueue<std::function<QWidget*()>> m_pendingRows;
    QTimer m_layoutTimer;
};
