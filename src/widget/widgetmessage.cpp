/*
 * Turns typed text, chosen or cut pictures and incoming messages into row widgets of one list. An
 * own text is sent, stored on the server, bound to its message id and then shown; a picture first
 * goes through an upload, whose reply takes up the same path. Received lines are checked against
 * the lesson's member list and queued as functions that build their rows later, a few per pass of
 * a zero-interval timer. Own rows use that queue as well while it holds anything, which keeps the
 * order. Delivery reports find their row through m_ownRows. Without a lesson there is no member
 * list, and received lines are dropped.
 */
#include "widget/widgetmessage.h"

#include "biz/im/imtext.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "session/chatlines.h"
#include "session/chatsendkeys.h"
#include "ui_widgetmessage.h"
#include "utility/logtext.h"
#include "utility/translatelanguage.h"
#include "utility/widget/imageutil.h"
#include "utility/widget/picturefiledialog.h"
#include "utility/widget/promptmessagewidget.h"
#include "utility/widget/widgetscreen.h"
#include "widget/widgetmessageitemleft.h"
#include "widget/widgetmessageitemright.h"
#include "widget/widgettranslate.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QListWidgetItem>
#include <QTextCursor>
#include <QTextDocument>
#include <QtDebug>
#include <QtMath>
#include <iterator>

WidgetMessage::WidgetMessage(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WidgetMessage)
{
    // setupUi also connects the on_btn..._clicked slots by name, so they have no connect call
    // below and depend on the object names of the buttons.
    ui->setupUi(this);
    // The panel sits in the class page's layout: frameless and see-through, but never a window of
    // its own.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->widgetHortcut->hide();
    // The filter sees the keys before the text box does, which lets eventFilter replace the box's
    // own handling of Enter. On the list it watches focus and size.
    ui->textEdit->installEventFilter(this);
    ui->listWidget->installEventFilter(this);

    ui->btnCut->setToolTip(Translatelanguage::instance()->getText(QStringLiteral("pressshift")));

    connect(ui->btnSend, &QPushButton::clicked, this, &WidgetMessage::slot_send);
    // The layer is shared, so its reports also cover lines that this panel did not send;
    // onDeliveryReport sorts them out by message id.
    SendAndReceiveMsg* layer = Singleton<SendAndReceiveMsg>::instance();
    connect(layer, &SendAndReceiveMsg::signal_receiveTextMsg, this, &WidgetMessage::slot_receiveTextMsg);
    connect(layer, &SendAndReceiveMsg::signal_receiveImageMsg, this, &WidgetMessage::slot_receiveImageMsg);
    // Failed only when no transport delivered the line.
    connect(layer, &SendAndReceiveMsg::signal_messageDelivered, this,
        [this](const QString& msgId) { onDeliveryReport(msgId, true); });
    connect(layer, &SendAndReceiveMsg::signal_messageDeliveryFailed, this,
        [this](const QString& msgId) { onDeliveryReport(msgId, false); });
    connect(ui->radioButtonCtrlEnter, &QRadioButton::clicked, this,
        &WidgetMessage::slot_RadioCtrlEnterClickFruits);
    connect(ui->radioButtonEnter, &QRadioButton::clicked, this, &WidgetMessage::slot_RadioEnterClickFruits);

    // Single shot with no delay: a pass runs when the event loop comes round again, and
    // layoutPendingRows starts the timer anew while rows are left.
    m_layoutTimer.setSingleShot(true);
    m_layoutTimer.setInterval(0);
    connect(&m_layoutTimer, &QTimer::timeout, this, &WidgetMessage::layoutPendingRows);

    // The text box lies inside its frame's border and shows whole lines; a longer text scrolls
    // inside it.
    fitInputLines();

    m_translate = new WidgetTranslate(this);
    placeTranslate();
    m_translate->hide();
    connect(m_translate, &WidgetTranslate::signal_tran, this, &WidgetMessage::slot_tran);
}

WidgetMessage::~WidgetMessage()
{
    // This frees just the struct of pointers; the widgets themselves are children of the panel and
    // go with it.
    delete ui;
}

void WidgetMessage::setLesson(LessonPtr lesson)
{
    // The lesson is looked up afresh for each line, so a change holds from the next line on and
    // leaves the rows already shown as they are.
    m_lesson = std::move(lesson);
}

void WidgetMessage::supervisionWidgetMessage()
{
    ui->inputMessageWidget->hide();
}

UserInfo WidgetMessage::ownMember() const
{
    // With no lesson the result is a default UserInfo, so callers get empty fields rather than a
    // null pointer to test.
    const UserList* list = members();
    return list ? list->getCurUser() : UserInfo();
}

int WidgetMessage::rowCount() const
{
    return ui->listWidget->count();
}

QWidget* WidgetMessage::rowAt(int index) const
{
    // item() gives null for an index outside the list, so a wrong index yields null here too.
    QListWidgetItem* item = ui->listWidget->item(index);
    return item ? ui->listWidget->itemWidget(item) : nullptr;
}

WidgetMessageItemRight* WidgetMessage::ownRow(const QString& msgId) const
{
    // Null for an unknown id and also for a row that has been trimmed, because the stored QPointer
    // clears itself when its widget is deleted.
    return m_ownRows.value(msgId);
}

QTextEdit* WidgetMessage::textEdit() const
{
    return ui->textEdit;
}

QListWidget* WidgetMessage::listWidget() const
{
    return ui->listWidget;
}

bool WidgetMessage::isSendModeMenuVisible() const
{
    return ui->widgetHortcut->isVisible();
}

// ---- keys and focus ----

bool WidgetMessage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->textEdit) {
        // Both events can change what fits: the frame has its laid-out height when the box is
        // shown, and another font has another line height.
        if (event->type() == QEvent::Show || event->type() == QEvent::FontChange) {
            fitInputLines();
        } else if (event->type() == QEvent::FocusIn) {
            if (ui->widgetHortcut->isVisible())
                ui->widgetHortcut->hide();
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Returning true for Send and NewLine keeps the key from the text box, which would
            // otherwise insert a line break of its own. Pass leaves the key to the normal
            // handling.
            switch (ChatSendKeys::actionFor(m_ctrlEnterMode, key->key(), key->modifiers())) {
            case ChatSendKeys::Action::Send:
                slot_send();
                return true;
            case ChatSendKeys::Action::NewLine:
                appendParagraph(QString());
                return true;
            case ChatSendKeys::Action::Pass:
                break;
            }
        }
    } else if (watched == ui->listWidget) {
        if (event->type() == QEvent::FocusIn) {
            // The keyboard stays in the text box.
            ui->listWidget->clearFocus();
        } else if (event->type() == QEvent::Resize) {
            placeTranslate();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WidgetMessage::appendParagraph(const QString& text)
{
    // The text goes to the end of the document wherever the user's cursor stood. An empty box gets
    // no new block, so its first text starts on the first line; an empty text on a filled box adds
    // just the new line.
    QTextCursor cursor(ui->textEdit->document());
    cursor.movePosition(QTextCursor::End);
    if (!ui->textEdit->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text);
    ui->textEdit->setTextCursor(cursor);
}

void WidgetMessage::on_btnMenu_clicked()
{
    ui->widgetHortcut->setVisible(!ui->widgetHortcut->isVisible());
}

void WidgetMessage::slot_RadioCtrlEnterClickFruits()
{
    // The mode is read at each key press in eventFilter, so it holds from the next key on.
    m_ctrlEnterMode = true;
    ui->widgetHortcut->hide();
}

void WidgetMessage::slot_RadioEnterClickFruits()
{
    m_ctrlEnterMode = false;
    ui->widgetHortcut->hide();
}

// ---- sending ----

QString WidgetMessage::sendTextMsg(const TextMessage& message)
{
    // The returned id ties the row to its later delivery reports. An empty id means that no
    // transport took the message.
    return Singleton<SendAndReceiveMsg>::instance()->sendMsgForDelivery(
        message, IMMsgType::Text, ownMember().uid);
}

QString WidgetMessage::sendImageMsg(const ImageMessage& message)
{
    return Singleton<SendAndReceiveMsg>::instance()->sendMsgForDelivery(
        message, IMMsgType::Picture, ownMember().uid);
}

void WidgetMessage::saveChatContents(const ChatContent& chat)
{
    // Storing runs beside the sending, and neither waits for the other. The member points to the
    // newest request alone; an earlier one still running keeps its own connections and deletes
    // itself when done.
    m_saveRequest = Singleton<StudentApis>::instance()->saveChatContents(this, chat);
    m_saveRequest->setAutoDelete(true);
    connect(m_saveRequest, &EntityNetworkReplyHolder::signal_onStart, this,
        &WidgetMessage::slot_onStart_saveChatContent);
    connect(m_saveRequest, &EntityNetworkReplyHolder::signal_onFinish, this,
        &WidgetMessage::slot_onFinish_saveChatContent);
    connect(m_saveRequest, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &WidgetMessage::slot_onSuccess_saveChatContent);
    connect(m_saveRequest, &EntityNetworkReplyHolder::signal_onFailure, this,
        &WidgetMessage::slot_onFailure_saveChatContent);
}

void WidgetMessage::slot_send()
{
    ui->textEdit->setFocus();
    // Sent as typed: blanks and line breaks are kept.
    const QString text = ui->textEdit->toPlainText();
    // Just an empty text is skipped; one made of blanks alone is sent.
    if (text.isEmpty())
        return;
    if (ChatLines::isTooLong(text)) {
        // Nothing is sent; the text stays in the box to be shortened.
        qWarning(
            "chat line not sent: %d characters, more than %d", int(text.size()), ChatLines::maxLineChars());
        promptMessageWidget::showPrompt(Translatelanguage::instance()
                                            ->getText(QStringLiteral("chatlinetoolong"))
                                            .arg(ChatLines::maxLineChars()),
            this, kPromptSeconds, false);
        return;
    }
    // The row is made as a child of the list but stays hidden until addOwnRow. It can be bound
    // only after the send, since the send yields the message id.
    auto* row = new WidgetMessageItemRight(ui->listWidget);
    const UserInfo own = ownMember();
    const QString msgId = sendTextMsg(ChatLines::textMessage(own, lessonClassId(m_lesson), text));
    saveChatContents(ChatLines::record(text, lessonClassId(m_lesson), IMMsgType::Text, own));
    bindOwnRow(row, text, IMMsgType::Text, msgId);
    addOwnRow(row);
    // Cleared after the line has been handed on; the early returns above leave the user's text in
    // the box.
    ui->textEdit->clear();
    ui->textEdit->activateWindow();
}

void WidgetMessage::on_btnPic_clicked()
{
    const QStringList files = PictureFileDialog::choose(this,
        Translatelanguage::instance()->getText(QStringLiteral("choosepicture")),
        Translatelanguage::instance()->getText(QStringLiteral("Imagestype")));
    // Each file gets an upload of its own, and its row is added when the reply comes, so the rows
    // can appear in another order than the files were chosen.
    for (const QString& file : files)
        slot_SendImage(file);
}

void WidgetMessage::on_btnCut_clicked()
{
    emit signal_clickCutImage();
}

void WidgetMessage::slot_cutImage()
{
    // The nested event loop below keeps handling events, so the panel may be deleted before exec
    // returns. After it, nothing of this object may be touched unless self is still set.
    QPointer<WidgetMessage> self(this);
    auto* screen = new WidgetScreen();
    screen->setWindowModality(Qt::ApplicationModal);
    screen->grabScreen();
    QEventLoop loop;
    // Direct connections run in the order they were made: the picture is handled first, then the
    // loop ends. The second connection does not involve the panel, so the loop also ends when the
    // panel is gone.
    connect(screen, &WidgetScreen::signal_quit, this, &WidgetMessage::slot_SendImage);
    connect(screen, &WidgetScreen::signal_quit, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::DialogExec);
    // The screen widget has no parent to delete it. deleteLater lets the signal it may still be
    // emitting finish first.
    screen->deleteLater();
    if (!self)
        qWarning("chat panel closed during a screen cut");
}

void WidgetMessage::slot_SendImage(QString imageFile)
{
    // Emitted ahead of the checks, so whoever waits for the end of a cut hears of it even when the
    // path is empty or the picture is refused.
    emit signal_clickCutImageFinish();
    if (imageFile.isEmpty())
        return;
    // A picture the other members would refuse to decode is not sent at all.
    const QSize size = ImageUtil::pictureSize(imageFile);
    // The product is taken in 64 bits: 50000 x 50000 is 2,500,000,000, more than a 32-bit int
    // holds. A file whose size cannot be read is not stopped here and goes on to the upload.
    if (size.isValid() && qint64(size.width()) * size.height() > ImageUtil::kMaxImagePixels) {
        qWarning("chat picture not sent: %d x %d is more than %lld pixels", size.width(), size.height(),
            ImageUtil::kMaxImagePixels);
        // The limit is shown to the user in whole millions of pixels.
        promptMessageWidget::showPrompt(Translatelanguage::instance()
                                            ->getText(QStringLiteral("chatpicturetoolarge"))
                                            .arg(ImageUtil::kMaxImagePixels / 1000000),
            this, kPromptSeconds, false);
        return;
    }
    EntityNetworkReplyHolder* upload = Singleton<StudentApis>::instance()->uploadChatPic(this, imageFile);
    m_uploadRequest = upload;
    // Several uploads can run at once, so the reply slots look up their picture by the holder that
    // sent the signal; m_uploadRequest knows just the newest one.
    m_uploadFiles.insert(upload, imageFile);
    upload->setAutoDelete(true);
    // The entry stays until the holder is destroyed, so the reply slots still find it. It must go
    // then, because a later holder could get the same address and would meet an old path. The
    // pointer serves as a key and is not dereferenced.
    connect(upload, &QObject::destroyed, this, [this, upload] { m_uploadFiles.remove(upload); });
    connect(
        upload, &EntityNetworkReplyHolder::signal_onStart, this, &WidgetMessage::slot_onStart_getChatPicUrl);
    connect(upload, &EntityNetworkReplyHolder::signal_onFinish, this,
        &WidgetMessage::slot_onFinish_getChatPicUrl);
    connect(upload, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &WidgetMessage::slot_onSuccess_getChatPicUrl);
    connect(upload, &EntityNetworkReplyHolder::signal_onFailure, this,
        &WidgetMessage::slot_onFailure_getChatPicUrl);
}

void WidgetMessage::slot_onSuccess_getChatPicUrl(QString response)
{
    // sender() is set only while a signal is being delivered. Called directly, this slot would
    // look up a null key, get an empty path and stop at the check below.
    auto* upload = qobject_cast<EntityNetworkReplyHolder*>(sender());
    const QString path = m_uploadFiles.value(upload);
    if (path.isEmpty()) {
        qCritical("chat picture upload reply without its picture");
        return;
    }
    QString url;
    // A reply without a usable address counts as a failed upload: nothing is sent or stored, and
    // the user sees the picture as failed.
    if (!ChatLines::uploadedPictureUrl(response, &url)) {
        addFailedPictureRow(path);
        return;
    }
    auto* row = new WidgetMessageItemRight(ui->listWidget);
    const UserInfo own = ownMember();
    const QString msgId
        = sendImageMsg(ImageMessage::forUploadedPicture(own.nickname, lessonClassId(m_lesson), path, url));
    saveChatContents(ChatLines::record(url, lessonClassId(m_lesson), IMMsgType::Picture, own));
    // The own row is bound to the local file, while the message and the stored record carry the
    // uploaded address.
    bindOwnRow(row, path, IMMsgType::Picture, msgId);
    addOwnRow(row);
}

void WidgetMessage::bindOwnRow(
    WidgetMessageItemRight* row, const QString& content, IMMsgType type, const QString& msgId)
{
    // Bound even with an empty id, so the line is displayed though nothing will follow it.
    row->bindData(content, type, ownMember().pic, msgId);
    if (msgId.isEmpty())
        return; // no transport took it: no report will come
    // The function captures nothing of the panel; the row hands in the id when it wants the line
    // sent again.
    row->setResender(
        [](const QString& id) { return Singleton<SendAndReceiveMsg>::instance()->resendForDelivery(id); });
    // Rows trimmed away leave empty pointers behind: they go before the map outgrows the list.
    if (m_ownRows.size() >= ChatLines::maxRows()) {
        // erase returns the next valid iterator, so the loop must not step on after it. The sweep
        // waits until the map is as large as the list may grow, which spares most sends the walk.
        for (auto it = m_ownRows.begin(); it != m_ownRows.end();)
            it = it.value() ? std::next(it) : m_ownRows.erase(it);
    }
    m_ownRows.insert(msgId, row);
}

void WidgetMessage::onDeliveryReport(const QString& msgId, bool delivered)
{
    const auto found = m_ownRows.find(msgId);
    if (found == m_ownRows.end())
        return; // a line of another panel
    WidgetMessageItemRight* row = found.value();
    if (!row) {
        m_ownRows.erase(found); // its row was trimmed away
        return;
    }
    // A failed line keeps its entry, because a resend can bring another report for the same row.
    if (delivered) {
        row->slot_onMessageSendSuccess(msgId);
        m_ownRows.remove(msgId); // nothing more comes for a delivered line
    } else {
        row->slot_onMessageSendError(msgId, 0);
    }
}

void WidgetMessage::slot_onStart_getChatPicUrl() { }

void WidgetMessage::slot_onFinish_getChatPicUrl() { }

void WidgetMessage::slot_onFailure_getChatPicUrl(BaseEntity entity)
{
    qWarning("chat picture upload failed: %s", qUtf8Printable(entity.toString()));
    // An upload error and an unusable reply end alike, in a failed row showing the local file.
    const QString path = m_uploadFiles.value(qobject_cast<EntityNetworkReplyHolder*>(sender()));
    if (!path.isEmpty())
        addFailedPictureRow(path);
}

// A picture that could not be uploaded is shown as the user chose it, failed: nothing was sent.
void WidgetMessage::addFailedPictureRow(const QString& path)
{
    auto* row = new WidgetMessageItemRight(ui->listWidget);
    // The empty id marks a row without a message behind it. It bypasses bindOwnRow, so it gets no
    // resend function and no entry in m_ownRows.
    row->bindData(path, IMMsgType::Picture, ownMember().pic, QString());
    addOwnRow(row);
}

void WidgetMessage::slot_onStart_saveChatContent() { }

void WidgetMessage::slot_onFinish_saveChatContent() { }

void WidgetMessage::slot_onSuccess_saveChatContent(QString response)
{
    Q_UNUSED(response)
}

void WidgetMessage::slot_onFailure_saveChatContent(BaseEntity entity)
{
    // The chat goes on without the stored record.
    qWarning("saving a chat line failed: %s", qUtf8Printable(entity.toString()));
}

void WidgetMessage::slot_messageWidgetHide() { }

// ---- receiving ----

const UserList* WidgetMessage::members() const
{
    // The list belongs to the lesson. Callers fetch it at each use and do not keep the pointer.
    return m_lesson ? m_lesson->members() : nullptr;
}

bool WidgetMessage::chatSender(const ImMsgInfo& info, UserInfo& sender) const
{
    // A row names its sender as the member list knows the account a transport verified, never by a
    // name the message carries.
    const UserList* list = members();
    // All three must hold: a verified sender, a known lesson and a member with that uid. A caller
    // may use sender only after true.
    if (info.isVerified() && list && list->getUserInfoByUid(info.uid, sender))
        return true;
    qWarning().noquote() << QStringLiteral(
        "chat line dropped: its sender is not a verified member, sender:%1")
                                .arg(ImText::cut(info.uid));
    return false;
}

void WidgetMessage::slot_receiveTextMsg(ImMsgInfo info, TextMessage text)
{
    // Checked before the line is queued, so an overlong text never waits in memory for its turn.
    if (ChatLines::isTooLong(text.content)) {
        qWarning("chat line from %s dropped: %d characters, more than %d",
            qUtf8Printable(LogText::cut(info.uid)), int(text.content.size()), ChatLines::maxLineChars());
        return;
    }
    UserInfo sender;
    if (!chatSender(info, sender))
        return;
    // Text and sender are copied, so the row shows the member's name and picture as they were on
    // receipt. The widget is made when its turn comes, which keeps a waiting line cheap. The
    // captured panel pointer stays valid because the queue is a member of the panel.
    queueRow([this, text, sender]() -> QWidget* {
        auto* row = new WidgetMessageItemLeft(ui->listWidget);
        row->bindData(text.content, IMMsgType::Text, sender.pic, sender.nickname);
        return row;
    });
}

void WidgetMessage::slot_receiveImageMsg(ImMsgInfo info, ImageMessage image)
{
    UserInfo sender;
    if (!chatSender(info, sender))
        return;
    queueRow([this, image, sender]() -> QWidget* {
        auto* row = new WidgetMessageItemLeft(ui->listWidget);
        row->bindData(image.url, IMMsgType::Picture, sender.pic, sender.nickname);
        return row;
    });
}

void WidgetMessage::queueRow(std::function<QWidget*()> makeRow)
{
    // A running timer is left alone: the pass it is about to start takes this row from the queue
    // too.
    m_pendingRows.enqueue(std::move(makeRow));
    if (!m_layoutTimer.isActive())
        m_layoutTimer.start();
}

void WidgetMessage::addOwnRow(QWidget* row)
{
    // Adding the row at once would put it above lines that came earlier but still wait. With 20
    // received lines queued it becomes the 21st: passes of at most 8 take 8, 8 and then 4 plus
    // this one, or more passes if time runs short.
    if (m_pendingRows.isEmpty())
        addRow(row);
    else
        queueRow([row] { return row; }); // hidden until laid out: a row shows once in its list
}

void WidgetMessage::layoutPendingRows()
{
    QElapsedTimer clock;
    clock.start();
    int added = 0;
    // The clock is read before each row and not during one, so a single slow row can carry a pass
    // past its time budget.
    while (!m_pendingRows.isEmpty() && added < kRowsPerPass && clock.elapsed() < kPassBudgetMs) {
        const std::function<QWidget*()> makeRow = m_pendingRows.dequeue();
        if (QWidget* row = makeRow())
            addRow(row, false);
        ++added;
    }
    // Trimming and scrolling are done once for the whole pass, which is why addRow is told to skip
    // them above.
    trimRows();
    ui->listWidget->scrollToBottom();
    // Starting the timer instead of looping on lets input and painting happen between two passes.
    if (!m_pendingRows.isEmpty())
        m_layoutTimer.start();
}

void WidgetMessage::addRow(QWidget* row, bool scroll)
{
    auto* item = new QListWidgetItem();
    // The height is read once, here, so a row must be bound and have its final height before it is
    // added.
    item->setSizeHint(QSize(320, row->height()));
    ui->listWidget->addItem(item);
    // The item must already be in the list for this call to work. From here on the list owns the
    // row.
    ui->listWidget->setItemWidget(item, row);
    if (scroll) {
        trimRows();
        ui->listWidget->scrollToBottom();
    }
}

void WidgetMessage::trimRows()
{
    // Were the limit 100, a list of 103 rows would give an excess of 3, and the three oldest would
    // go.
    const int excess = ui->listWidget->count() - ChatLines::maxRows();
    if (excess <= 0)
        return;
    // The list lets go of each row's widget with its item.
    for (int i = 0; i < excess; ++i)
        delete ui->listWidget->takeItem(0);
    qInfo("chat panel keeps the last %d rows, %d older ones removed", ui->listWidget->count(), excess);
}

// ---- translation ----

void WidgetMessage::on_btnTranslate_clicked()
{
    // Raised because it is placed over the message list rather than in a layout slot of its own.
    m_translate->show();
    m_translate->raise();
}

void WidgetMessage::slot_tran(QString tran)
{
    // The translation joins the draft in the text box; it is sent only when the user sends the
    // box.
    appendParagraph(tran);
}

void WidgetMessage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The list can also change height while the panel keeps its size; eventFilter handles that
    // case.
    placeTranslate();
}

namespace {
constexpr int kInputLineMargin = 1; // the least room above and below the text box's lines
} // namespace

int WidgetMessage::documentLineHeight(const QFont& font)
{
    // A throwaway document without margins gives the height of one line as the text box will lay
    // it out. It is rounded up, so that 16.5 px counts as 17 and the lines still fit.
    QTextDocument probe;
    probe.setDefaultFont(font);
    probe.setDocumentMargin(0);
    probe.setPlainText(QStringLiteral("Xg"));
    return qCeil(probe.size().height());
}

void WidgetMessage::fitInputLines()
{
    // As many whole lines as the frame holds inside its border, the box centred in the frame.
    QTextEdit* edit = ui->textEdit;
    const int border = 1;
    const int available = ui->widgetEdit->height() - 2 * border;
    const int line = documentLineHeight(edit->font());
    // A frame without height yet leaves the box as it is; the Show event calls this again.
    if (available <= 0 || line <= 0)
        return;
    // A frame of 62 px leaves 60 inside the border. With lines of 17 px, 58 / 17 gives 3 lines, a
    // height of 53 and a top at 1 + 7 / 2 = 4. A frame of 20 px leaves 18: no whole line fits, one
    // is taken anyway, and qMin holds the height at 18.
    const int lines = qMax(1, (available - 2 * kInputLineMargin) / line);
    const int height = qMin(available, lines * line + 2 * kInputLineMargin);
    // The document's margin must equal the one counted in the height, or the last line would not
    // fit exactly.
    edit->document()->setDocumentMargin(kInputLineMargin);
    qDebug("chat text box: %d line(s) of %d px in %d px", lines, line, available);
    edit->setGeometry(border, border + (available - height) / 2, edit->width(), height);
}

// A list 300 px high puts the translation box at y = 115; one of 150 px would give -35, which
// becomes 0. The null test is needed because the list's event filter is installed before the box
// is made.
void WidgetMessage::placeTranslate()
{
    // Above the input row; in a short panel (the classroom at 768 px) no higher than the panel's
    // top, so that its own top is not cut off.
    if (m_translate)
        m_translate->move(5, qMax(0, ui->listWidget->height() - 185));
}
