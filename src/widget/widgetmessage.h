#pragma once

#include "biz/httpapi/studentapis.h"
#include "mgr/http/baseentity.h"
#include "mgr/message/chatmsg.h"
#include "mgr/message/messageentity.h"
#include "utility/userlist.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

class EntityNetworkReplyHolder;
class QListWidget;
class QTextEdit;
class UserList;
class WidgetTranslate;

namespace Ui {
class WidgetMessage;
}

// The chat column of the class page: the lesson's messages as rows (received on the left, own on
// the right with their send state) above an input area with the text box, the send button and its
// Enter / Ctrl+Enter menu, and the picture, screen-cut and translation buttons. Texts go out as Text
// (1) messages, pictures are uploaded first and go out as Picture (2) messages with their address;
// every sent line is also stored on the server. The owner calls setClassInfo before the first
// message.
class WidgetMessage : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetMessage(QWidget* parent = nullptr);
    ~WidgetMessage() override;

    void setClassInfo(const QString& classId, UserList* userList);
    // The observer's panel: the chat only, without the input area.
    void supervisionWidgetMessage();

    // Send the payload on every transport and return the signalling id of the send, under which
    // its row follows the delivery.
    QString sendTextMsg(const TextMessage& message);
    QString sendImageMsg(const ImageMessage& message);
    void saveChatContents(const ChatContent& chat);

    bool isCtrlEnterMode() const { return m_ctrlEnterMode; }
    // The rows in the order shown (WidgetMessageItemLeft or WidgetMessageItemRight).
    int rowCount() const;
    QWidget* rowAt(int index) const;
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
    void addRow(QWidget* row);
    // The member list's record of a chat message's verified sender; false (logged) when there is none.
    bool chatSender(const ImMsgInfo& info, UserInfo& sender) const;
    void addFailedPictureRow(const QString& path);
    void placeTranslate();
    // Appends text as a new paragraph at the end of the text box (plain text) and puts the cursor
    // after it.
    void appendParagraph(const QString& text);

    Ui::WidgetMessage* ui;
    QPointer<EntityNetworkReplyHolder> m_uploadRequest;
    QPointer<EntityNetworkReplyHolder> m_saveRequest;
    // The local file of each running upload: every reply is handled with its own picture.
    QHash<EntityNetworkReplyHolder*, QString> m_uploadFiles;
    UserList* m_userList = nullptr;
    QString m_classId;
    bool m_ctrlEnterMode = false;
    WidgetTranslate* m_translate = nullptr;
};
