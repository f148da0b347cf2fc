/*
 * Runs one notice from server request to dismissal. Constructing the widget already sends the
 * request; a success reply fills the form and emits hasMsg, or emits noMsg when the list is empty,
 * and a failed request emits neither. The id kept from the reply is what the read mark sends
 * later. Both buttons end in closeOverParent, which hides the pop-up and replaces the graphics
 * effect on the window behind it.
 */
#include "widget/student/studentmsgwidget.h"

#include "biz/httpapi/studentapis.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/singleton.h"
#include "session/noticetext.h"
#include "ui_studentmsgwidget.h"
#include "utility/logtext.h"
#include "utility/widget/windowplacement.h"

#include <QGraphicsDropShadowEffect>
#include <QShowEvent>
#include <QtDebug>

StudentMsgWidget::StudentMsgWidget(QWidget* parent)
    : BaseMainWidget(parent)
    , ui(new Ui::StudentMsgWidget)
{
    ui->setupUi(this);
    // Qt::Tool makes this a window of its own although it has a parent; without a window type it
    // would be drawn inside the lobby.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    // A plain QWidget subclass needs this attribute to paint the background its style sheet sets.
    setAttribute(Qt::WA_StyledBackground);
    ui->btnIgnore->raise();
    ui->titleLabel->setWordWrap(true);
    ui->titleLabel->adjustSize();
    // Left on, QTextBrowser would follow a clicked link itself and replace the notice;
    // anchorClicked is still emitted, so urlClicked decides.
    ui->textBrowser->setOpenLinks(false);
    ui->textBrowser->setOpenExternalLinks(false);
    connect(ui->textBrowser, &QTextBrowser::anchorClicked, this, &StudentMsgWidget::urlClicked);

    m_noticeRequest = Singleton<StudentApis>::instance()->getStuMsg(this);
    connect(m_noticeRequest, &EntityNetworkReplyHolder::signal_onStart, this,
        &StudentMsgWidget::slot_onStart_getStuMsg);
    connect(m_noticeRequest, &EntityNetworkReplyHolder::signal_onFinish, this,
        &StudentMsgWidget::slot_onFinish_getStuMsg);
    connect(m_noticeRequest, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &StudentMsgWidget::slot_onSuccess_getStuMsg);
    connect(m_noticeRequest, &EntityNetworkReplyHolder::signal_onFailure, this,
        &StudentMsgWidget::slot_onFailure_getStuMsg);
}

StudentMsgWidget::~StudentMsgWidget()
{
    // The form object is not a QObject, so no parent frees it; the widgets it points to are
    // children of this one.
    delete ui;
}

void StudentMsgWidget::showEvent(QShowEvent* event)
{
    WindowPlacement::centre(this, parentWidget());
    BaseMainWidget::showEvent(event);
}

void StudentMsgWidget::slot_onStart_getStuMsg() { }

void StudentMsgWidget::slot_onFinish_getStuMsg() { }

void StudentMsgWidget::slot_onSuccess_getStuMsg(QString response)
{
    qInfo("slot_onSuccess_getStuMsg, response:%s", qUtf8Printable(LogText::cut(response)));
    const QList<NoticeEntity> notices = NoticeText::readList(response);
    if (notices.isEmpty()) {
        emit noMsg();
        return;
    }
    const NoticeEntity& notice = notices.first();
    m_noticeId = notice.id;
    ui->titleLabel->setText(notice.title.left(NoticeText::kMaxChars));
    ui->textBrowser->setHtml(NoticeText::safeHtml(notice.content));
    // Emitted last, so a connected slot finds the form filled and noticeId() current.
    emit hasMsg();
}

void StudentMsgWidget::slot_onFailure_getStuMsg(BaseEntity /*baseEntity*/) { }

void StudentMsgWidget::slot_onStart_readNotice() { }

void StudentMsgWidget::slot_onFinish_readNotice() { }

void StudentMsgWidget::slot_onSuccess_readNotice(QString response)
{
    qInfo("slot_onSuccess_readNotice, response:%s", qUtf8Printable(LogText::cut(response)));
}

void StudentMsgWidget::slot_onFailure_readNotice(BaseEntity /*baseEntity*/) { }

void StudentMsgWidget::urlClicked(QUrl url)
{
    NoticeText::openLink(url);
}

// Connected by its name: setupUi links on_<object name>_clicked slots, so renaming the button or
// the slot breaks the link without a compile error. The pop-up closes without waiting for the
// server's answer, and a failed read mark is not repeated.
void StudentMsgWidget::on_btnKnow_clicked()
{
    qInfo("on_btnKnow_clicked");
    qInfo("noticeId %s", qUtf8Printable(m_noticeId));
    // The read mark outlives the pop-up's closing; it belongs to the pop-up, which the lobby keeps.
    m_readRequest = Singleton<StudentApis>::instance()->readNotice(this, m_noticeId);
    connect(m_readRequest, &EntityNetworkReplyHolder::signal_onStart, this,
        &StudentMsgWidget::slot_onStart_readNotice);
    connect(m_readRequest, &EntityNetworkReplyHolder::signal_onFinish, this,
        &StudentMsgWidget::slot_onFinish_readNotice);
    connect(m_readRequest, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &StudentMsgWidget::slot_onSuccess_readNotice);
    connect(m_readRequest, &EntityNetworkReplyHolder::signal_onFailure, this,
        &StudentMsgWidget::slot_onFailure_readNotice);
    closeOverParent();
}

void StudentMsgWidget::on_btnIgnore_clicked()
{
    qInfo("on_btnIgnore_clicked");
    closeOverParent();
}

void StudentMsgWidget::closeOverParent()
{
    close();
    QWidget* lobby = parentWidget() ? parentWidget()->window() : nullptr;
    if (!lobby)
        return;
    auto* shadow = new QGraphicsDropShadowEffect(lobby);
    shadow->setBlurRadius(9);
    shadow->setColor(QColor(0, 0, 0, 160));
    shadow->setOffset(4, 4);
    // The widget takes ownership of the effect and deletes the one it had, so repeated closings do
    // not pile up effects.
    lobby->setGraphicsEffect(shadow);
}
