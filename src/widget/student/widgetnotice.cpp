/*
 * Fetches a user's notices and shows them on three stacked pages: the list, an empty page and the
 * detail of one notice. loadNotices() starts the request, and its success slot fills m_notices and
 * the list rows in the same order, so a row number doubles as an index into m_notices. Pressing a
 * row shows that notice and reports it as read; going back to the list fetches it again. Nothing
 * is loaded by the constructor, so the owner has to call loadNotices() first.
 */
#include "widget/student/widgetnotice.h"

#include "biz/httpapi/studentapis.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/singleton.h"
#include "session/noticetext.h"
#include "ui_widgetnotice.h"
#include "utility/logtext.h"
#include "widget/student/listitemmsg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidgetItem>
#include <QPushButton>
#include <QtDebug>

WidgetNotice::WidgetNotice(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WidgetNotice)
{
    ui->setupUi(this);
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    resize(318, 601);
    addHeader();
    ui->stackedWidget->setCurrentIndex(ListPage);
    // With both settings off the browser does not follow a link itself; a click just emits
    // anchorClicked, and urlClicked() takes it from there.
    ui->textBrowser->setOpenLinks(false);
    ui->textBrowser->setOpenExternalLinks(false);
    connect(ui->textBrowser, &QTextBrowser::anchorClicked, this, &WidgetNotice::urlClicked);
    connect(ui->listWidget, &QListWidget::itemPressed, this, &WidgetNotice::slot_currentItemPressed);
}

void WidgetNotice::addHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("noticeHeader"));
    header->setFixedHeight(40);
    // The background and border are tied to the object name, so they do not spread to child
    // widgets; the label and button rules apply to the header's children.
    header->setStyleSheet(QStringLiteral(
        "QWidget#noticeHeader { background-color: #ffffff; border-bottom: 1px solid #e6e6e6; }"
        "QLabel { color: #333333; font-size: 14px; font-weight: bold; }"
        "QPushButton { border: none; outline: none;"
        " border-image: url(:/image/class/close.png) 0 0 0 0 repeat; }"
        "QPushButton:hover { border-image: url(:/image/class/close.png) 0 0 0 20 repeat; }"
        "QPushButton:pressed { border-image: url(:/image/class/close.png) 0 0 0 40 repeat; }"));
    header->setAttribute(Qt::WA_StyledBackground);
    auto* title = new QLabel(tr("Notices"), header);
    m_closeButton = new QPushButton(header);
    m_closeButton->setObjectName(QStringLiteral("noticeCloseButton"));
    m_closeButton->setFixedSize(20, 20);
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->setAccessibleName(tr("Close"));
    m_closeButton->setToolTip(tr("Close"));
    // Closing hides the widget and leaves its notices and current page as they are.
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::hide);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 0, 12, 0);
    row->addWidget(title, 1);
    row->addWidget(m_closeButton);
    // Index 0 puts the header above what the form's layout already holds, so it stays visible on
    // each of the pages.
    ui->verticalLayout->insertWidget(0, header);
}

WidgetNotice::~WidgetNotice()
{
    delete ui;
}

void WidgetNotice::loadNotices()
{
    // An earlier fetch goes on; whichever reply comes last fills the list.
    m_listRequest = Singleton<StudentApis>::instance()->getAllNotice(this);
    m_listRequest->setAutoDelete(true);
    connect(m_listRequest, &EntityNetworkReplyHolder::signal_onStart, this,
        &WidgetNotice::slot_onStart_getStuMsg);
    connect(m_listRequest, &EntityNetworkReplyHolder::signal_onFinish, this,
        &WidgetNotice::slot_onFinish_getStuMsg);
    connect(m_listRequest, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &WidgetNotice::slot_onSuccess_getStuMsg);
    connect(m_listRequest, &EntityNetworkReplyHolder::signal_onFailure, this,
        &WidgetNotice::slot_onFailure_getStuMsg);
}

void WidgetNotice::slot_onStart_getStuMsg() { }

void WidgetNotice::slot_onFinish_getStuMsg() { }

void WidgetNotice::slot_onSuccess_getStuMsg(QString response)
{
    qInfo("slot_onSuccess_getStuMsg, response:%s", qUtf8Printable(LogText::cut(response)));
    // Replaced together with the rows below; if the two differed, a pressed row would open another
    // notice.
    m_notices = NoticeText::readList(response);
    ui->listWidget->clear();
    // Sized from the widget at the time of the reply: at 318 x 601 a row is 298 x 66, so about
    // nine rows fit the full height. Rows are not resized later.
    const QSize rowSize(width() - 20, height() / 9);
    for (const NoticeEntity& notice : qAsConst(m_notices)) {
        // Passing the list as parent appends the item, which keeps the rows in the order of
        // m_notices.
        auto* item = new QListWidgetItem(ui->listWidget);
        auto* rowWidget = new ListItemMsg(ui->listWidget);
        rowWidget->setNotice(notice);
        item->setSizeHint(rowSize);
        ui->listWidget->setItemWidget(item, rowWidget);
    }
    // A reply that yields no notices gets the same page as a failed fetch.
    ui->stackedWidget->setCurrentIndex(m_notices.isEmpty() ? EmptyPage : ListPage);
}

void WidgetNotice::slot_onFailure_getStuMsg(BaseEntity baseEntity)
{
    qWarning("notice list not fetched: %s", qUtf8Printable(LogText::cut(baseEntity.toString())));
    // Only the page changes; m_notices and the rows of an earlier fetch are kept behind it.
    ui->stackedWidget->setCurrentIndex(EmptyPage);
}

void WidgetNotice::slot_onStart_readNotice() { }

void WidgetNotice::slot_onFinish_readNotice() { }

void WidgetNotice::slot_onSuccess_readNotice(QString response)
{
    qInfo("slot_onSuccess_readNotice, response:%s", qUtf8Printable(LogText::cut(response)));
}

void WidgetNotice::slot_onFailure_readNotice(BaseEntity /*baseEntity*/) { }

void WidgetNotice::slot_currentItemPressed(QListWidgetItem* item)
{
    // Without an item the current row is used. That is -1 when no row is current, and the range
    // check then leaves the page unchanged.
    const int index = item ? ui->listWidget->row(item) : ui->listWidget->currentRow();
    if (index < 0 || index >= m_notices.size())
        return;
    ui->stackedWidget->setCurrentIndex(DetailPage);
    const NoticeEntity& notice = m_notices.at(index);
    // The content passes through NoticeText::safeHtml() before the browser renders it, and the
    // title is cut to kMaxChars characters.
    ui->textBrowser->setHtml(NoticeText::safeHtml(notice.content));
    ui->detailTitleLabel->setText(notice.title.left(NoticeText::kMaxChars));
    markNoticeRead(index);
}

// Sends the notice's id to the server. Neither reply changes m_notices or the rows, so what the
// list holds is renewed by the next loadNotices().
void WidgetNotice::markNoticeRead(int row)
{
    if (row < 0 || row >= m_notices.size())
        return;
    m_readRequest = Singleton<StudentApis>::instance()->readNotice(this, m_notices.at(row).id);
    m_readRequest->setAutoDelete(true);
    connect(m_readRequest, &EntityNetworkReplyHolder::signal_onStart, this,
        &WidgetNotice::slot_onStart_readNotice);
    connect(m_readRequest, &EntityNetworkReplyHolder::signal_onFinish, this,
        &WidgetNotice::slot_onFinish_readNotice);
    connect(m_readRequest, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &WidgetNotice::slot_onSuccess_readNotice);
    connect(m_readRequest, &EntityNetworkReplyHolder::signal_onFailure, this,
        &WidgetNotice::slot_onFailure_readNotice);
}

void WidgetNotice::urlClicked(QUrl url)
{
    NoticeText::openLink(url);
}

void WidgetNotice::on_pushButton_clicked()
{
    // The old rows are shown at once and stay until the new reply replaces them.
    ui->stackedWidget->setCurrentIndex(ListPage);
    loadNotices();
}

int WidgetNotice::currentPage() const
{
    return ui->stackedWidget->currentIndex();
}

QListWidget* WidgetNotice::listWidget() const
{
    return ui->listWidget;
}

// Null for an index outside the list, since item() finds nothing there.
ListItemMsg* WidgetNotice::row(int index) const
{
    QListWidgetItem* item = ui->listWidget->item(index);
    return item ? qobject_cast<ListItemMsg*>(ui->listWidget->itemWidget(item)) : nullptr;
}

QString WidgetNotice::detailTitle() const
{
    return ui->detailTitleLabel->text();
}

QString WidgetNotice::detailText() const
{
    return ui->textBrowser->toPlainText();
}
