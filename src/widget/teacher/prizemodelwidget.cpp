/*
 * Runs the page on which the teacher picks students and gives them awards. Each student appears
 * twice, as a video card and as a row in the list, made together in CreateVideo and matched by uid
 * from then on. A click on either side is copied to the other, and the cards' selection decides
 * who gets an award. An award button leads to giveAward, which shows the award card by card and
 * then sends one record to the server and one message to the class for all students reached. The
 * cards, tiles and user list used throughout come from the PrizeModel base.
 */
#include "widget/teacher/prizemodelwidget.h"

#include "biz/httpapi/entity/httpentity.h"
#include "biz/httpapi/entity/webentity.h"
#include "biz/httpapi/studentapis.h"
#include "biz/im/imtext.h"
#include "mgr/http/networkreplyholder.h"
#include "mgr/message/classcontrolmsg.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "ui_prizemodelwidget.h"
#include "utility/jsonutil.h"
#include "utility/translatelanguage.h"
#include "utility/userlist.h"
#include "widget/classmodehost.h"
#include "widget/classwidgetsetting.h"
#include "widget/modelwidgetvideo.h"
#include "widget/teacher/studentinfowidget.h"
#include "widget/widgetplayback.h"
#include "widget/widgetvideoitem.h"
#include "widget/widgetvideoitemlist.h"

#include <QListWidgetItem>
#include <QPainter>
#include <QPushButton>
#include <QtDebug>

namespace {
// The background colour of a row is also its selection state: slot_itemClicked compares against
// this colour, so the two have to differ and rows should be given no third one.
const QColor kSelectedItem(229, 233, 232);
const QColor kPlainItem(255, 255, 255);

QString uiText(const char* key)
{
    return Translatelanguage::instance()->getText(QLatin1String(key));
}
} // namespace

PrizeModelWidget::PrizeModelWidget(QWidget* parent)
    : PrizeModel(parent)
    , ui(new Ui::PrizeModelWidget)
{
    ui->setupUi(this);
    connect(ui->listWidget, &QListWidget::itemClicked, this, &PrizeModelWidget::slot_itemClicked);
    m_setting = new ClassWidgetSetting(this);
    ui->horizontalLayout_setting->addWidget(m_setting);
    // The strip's audio button shows the others' playback volume here too.
    m_playback = new WidgetPlayback(this);
    m_playback->hide();
    connect(m_setting, &ClassWidgetSetting::signal_btnAudioClicked, this, &PrizeModelWidget::togglePlayback);
}

PrizeModelWidget::~PrizeModelWidget()
{
    delete ui;
}

SwitchModeCombobox* PrizeModelWidget::modeChooser() const
{
    return ui->widget_switchmode;
}

QWidget* PrizeModelWidget::prizeArea() const
{
    return ui->widget_4;
}

QPoint PrizeModelWidget::flightStart(QPoint cardPoint) const
{
    // The height follows the card, the horizontal position does not: with the area's right edge at
    // 1000 and a card at y 200 the result is (420, 230), whichever column the card is in.
    return QPoint(ui->widget_4->geometry().right() / 2 - 80, cardPoint.y() + 30);
}

void PrizeModelWidget::enterMode(ClassModeHost* host, WidgetVideoItemList* previousTiles)
{
    PrizeModel::enterMode(host, previousTiles);
    // Brings the chooser in line with this page's own mode.
    ui->widget_switchmode->setCurrentIndex(modeType);
    // Without a host the lesson from an earlier call stays in place.
    if (host)
        m_lesson = host->lesson();
}

void PrizeModelWidget::CreateVideo(const UserList& users)
{
    qInfo("CreateVideo()  this:%p", static_cast<void*>(this));
    videoWidgets->init(users, this);
    for (int i = 0; i < videoWidgets->count(); ++i) {
        WidgetVideoItem* item = videoWidgets->getWidgetByIdx(i);
        if (!item)
            break;
        const UserInfo member = item->getUserInfo();
        item->muteVideo(member.getIsMuteVideo());
        item->showVideo();
        // This member's tile goes straight to videoLayout, with no card and no list row, so it can
        // be neither selected nor given an award.
        if (member.userType == 2) {
            item->setAlertText(member.getIsMuteVideo() ? QStringLiteral("camera not open") : QString());
            ui->videoLayout->addWidget(item);
            continue;
        }
        item->muteVideo(false);
        item->setRenderFlag(true);
        item->hideTool();
        // Three outcomes for a student: in the channel with the camera on, the picture without
        // text; in the channel with it off, muted with the camera text; not in the channel, muted
        // with the not-yet-here text, which slot_joinClassModel removes later.
        if (users.getIsInChannel(member.uid)) {
            const bool muted = users.getIsMuteVideo(member.uid);
            item->setAlertText(muted ? uiText("cameraNotOpen") : QString());
            item->muteVideo(muted);
        } else {
            item->muteVideo(true);
            item->setAlertText(uiText("notcomingyet"));
        }
        addStudentTile(item);
        addStudentRow(item);
    }
}

void PrizeModelWidget::addStudentTile(WidgetVideoItem* tile)
{
    ModelWidgetVideo* card = addCard(tile, ui->widget_4);
    // Cards start selected, just as addStudentRow starts with the selected colour; the two have to
    // agree or the first click would act on different states. The signal is connected afterwards,
    // as the student's row does not exist yet.
    card->setSelected(true);
    ui->studentsvideoLayout->addWidget(card, 0, Qt::AlignHCenter | Qt::AlignBottom | Qt::AlignVCenter);
    connect(card, &ModelWidgetVideo::signal_isSelect, this, &PrizeModelWidget::slot_setListWidgetState);
}

void PrizeModelWidget::addStudentRow(WidgetVideoItem* tile)
{
    const UserInfo member = tile->getUserInfo();
    auto* row = new StudentInfoWidget;
    row->setInfo(member.pic, member.likeNum, member.nickname);
    row->setUid(member.uid);
    // Constructing the item with the list as parent also adds and owns it, and setItemWidget below
    // hands the row widget over to the list.
    auto* item = new QListWidgetItem(ui->listWidget);
    // Without flags Qt's own selection leaves the item alone, so the background colour is the one
    // sign of the choice.
    item->setFlags(Qt::NoItemFlags);
    item->setBackground(kSelectedItem);
    item->setSizeHint(QSize(270, 60));
    ui->listWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui->listWidget->setItemWidget(item, row);
}

StudentInfoWidget* PrizeModelWidget::rowOf(const QString& uid) const
{
    QListWidgetItem* item = itemOf(uid);
    return item ? qobject_cast<StudentInfoWidget*>(ui->listWidget->itemWidget(item)) : nullptr;
}

QListWidgetItem* PrizeModelWidget::itemOf(const QString& uid) const
{
    for (int i = 0; i < ui->listWidget->count(); ++i) {
        QListWidgetItem* item = ui->listWidget->item(i);
        auto* row = qobject_cast<StudentInfoWidget*>(ui->listWidget->itemWidget(item));
        // The first match wins. An item whose widget is no StudentInfoWidget is passed over, so a
        // result from here has a valid row.
        if (row && row->getUid() == uid)
            return item;
    }
    return nullptr;
}

// ---- selection ----

void PrizeModelWidget::slot_itemClicked(QListWidgetItem* item)
{
    if (!item)
        return;
    // The click toggles: a row in the selected colour turns plain and its card is deselected, any
    // other colour turns selected along with its card.
    if (item->background().color() == kSelectedItem) {
        item->setBackground(kPlainItem);
        setRowSelected(item, false);
    } else {
        item->setBackground(kSelectedItem);
        setRowSelected(item, true);
    }
}

void PrizeModelWidget::setRowSelected(QListWidgetItem* item, bool selected)
{
    auto* row = qobject_cast<StudentInfoWidget*>(ui->listWidget->itemWidget(item));
    if (!row)
        return;
    // The way from list to card. If the card answers with signal_isSelect, slot_setListWidgetState
    // just sets the same state again.
    for (ModelWidgetVideo* card : qAsConst(wrappers)) {
        if (card->getUid() == row->getUid()) {
            row->setSelected(selected);
            card->setSelected(selected);
            return;
        }
    }
}

void PrizeModelWidget::slot_setListWidgetState(QString uid, bool selected)
{
    QListWidgetItem* item = itemOf(uid);
    if (!item)
        return;
    // No null check is needed, because itemOf has just found an item by this very row widget. The
    // card is not touched here, which keeps card and list from calling each other in a loop.
    rowOf(uid)->setSelected(selected);
    item->setBackground(selected ? kSelectedItem : kPlainItem);
}

void PrizeModelWidget::updateMemberTile(const QString& uid)
{
    UserInfo member;
    const bool found = userList->getUserInfoByUid(uid, member);
    for (ModelWidgetVideo* card : qAsConst(wrappers)) {
        if (card->getUid() == uid) {
            if (found) {
                card->setLikeNum(member.likeNum);
                // A refresh also puts the student back into the selection, here and in the list
                // below, whatever was chosen before.
                card->setSelected(true);
            }
            break;
        }
    }
    if (StudentInfoWidget* row = rowOf(uid)) {
        row->setLikeNum(member.likeNum);
        slot_setListWidgetState(uid, true);
    }
}

// ---- awards ----

void PrizeModelWidget::on_pushButton_crown_clicked()
{
    // The name follows Qt's on_object_signal pattern, by which setupUi connects slots to the
    // form's widgets, so renaming the method or the button breaks the link. The ids do not follow
    // the order of these methods: car is 5 and ball 6, flower 3 and doll 4.
    giveAward(QStringLiteral("1"));
}

void PrizeModelWidget::on_pushButton_medal_clicked()
{
    giveAward(QStringLiteral("2"));
}

void PrizeModelWidget::on_pushButton_car_clicked()
{
    giveAward(QStringLiteral("5"));
}

void PrizeModelWidget::on_pushButton_ball_clicked()
{
    giveAward(QStringLiteral("6"));
}

void PrizeModelWidget::on_pushButton_flower_clicked()
{
    giveAward(QStringLiteral("3"));
}

void PrizeModelWidget::on_pushButton_doll_clicked()
{
    giveAward(QStringLiteral("4"));
}

QStringList PrizeModelWidget::giveAward(const QString& awardId)
{
    QStringList sids;
    for (ModelWidgetVideo* card : qAsConst(wrappers)) {
        if (!card->isSelected())
            continue;
        // A student counts as awarded when showAward returns true. With A and B selected and false
        // for B, only A is recorded, saved and named in the message.
        if (showAward(card, awardId.toInt(), true)) {
            sids.append(card->getUid());
            recordAward(card->getUid(), awardId);
        }
    }
    // One request and one message cover all students together; with an empty list both calls
    // return without sending anything.
    saveAwardRecord(sids, awardId);
    sendAwardMessage(sids, awardId.toInt());
    return sids;
}

void PrizeModelWidget::saveAwardRecord(const QStringList& sids, const QString& awardId)
{
    if (sids.isEmpty())
        return;
    NetWorkReplyHolder* reply = AwardRecord::post(sids, userList->getTeacher().uid, awardId, classId());
    // Without a reply object there is nothing to follow, and giveAward still goes on to send the
    // message.
    if (!reply)
        return;
    // Each record runs to its end (never aborted by the next one) and then goes; the page's end
    // ends one still running.
    reply->setParent(this);
    // Holds the latest request; earlier ones live on through their own connections below.
    m_awardReply = reply;
    connect(reply, &NetWorkReplyHolder::signal_onSuccess, this, &PrizeModelWidget::slot_replySuccess);
    connect(reply, &NetWorkReplyHolder::signal_onFailure, this, &PrizeModelWidget::slot_replyFailure);
    // Finish and abort both dispose of the reply. deleteLater waits for the event loop, so the
    // handlers for success or failure can complete first.
    connect(reply, &NetWorkReplyHolder::signal_onFinish, reply, &QObject::deleteLater);
    connect(reply, &NetWorkReplyHolder::signal_onAbort, reply, &QObject::deleteLater);
}

void PrizeModelWidget::sendAwardMessage(const QStringList& sids, int awardId)
{
    if (sids.isEmpty())
        return;
    PrizeModelAwardControl award;
    award.classid = classId();
    award.tid = userList->getTeacher().uid;
    award.sids = sids;
    award.awardid = awardId;
    // Sent without waiting for the server's answer to the record, so the class learns of the award
    // even if saving it fails later.
    Singleton<SendAndReceiveMsg>::instance()->sendMsg(award, IMMsgType::Prize, award.tid);
}

void PrizeModelWidget::slot_replySuccess(QString body)
{
    HttpEntity<ReveiveAwardInfo> reply;
    if (!fromJson(body, reply)) {
        qWarning().noquote() << "parse json error json:" << ImText::cut(body);
        return;
    }
    qInfo().noquote() << QStringLiteral("award record reply, code:%1, message:%2")
                             .arg(reply.errorCode)
                             .arg(ImText::cut(reply.errorMsg));
    // A delivered answer can still be a refusal: the code inside the body decides. Either way the
    // result is just logged, and an award already shown is not taken back.
    if (reply.errorCode == 200)
        qInfo().noquote() << QStringLiteral("award record time:%1").arg(ImText::cut(reply.data.time));
    else
        qCritical().noquote() << QStringLiteral("award record refused, code:%1, message:%2")
                                     .arg(reply.errorCode)
                                     .arg(ImText::cut(reply.errorMsg));
}

void PrizeModelWidget::slot_replyFailure(int code)
{
    qCritical("award record failed, code:%d", code);
}

void PrizeModelWidget::slot_joinClassModel(QString uid)
{
    WidgetVideoItem* item = videoWidgets->getWidgetByUid(uid);
    // A uid without a tile on this page is ignored. For the others this undoes the muted picture
    // and the text CreateVideo set for a student who was absent.
    if (!item)
        return;
    item->showVideo();
    item->hideTool();
    item->setAlertText(QString());
    item->muteVideo(false);
}

// ---- painting ----

void PrizeModelWidget::paintEvent(QPaintEvent* event)
{
    // The area is given in its own parent's coordinates, so it is mapped to this page, on which
    // the painter draws.
    const QRect area(ui->widget_4->mapTo(this, QPoint(0, 0)), ui->widget_4->size());
    {
        // The inner block ends this painter before the base class paints, as a widget can have
        // just one active painter at a time.
        QPainter painter(this);
        paintPrizeArea(painter, area, area.center());
    }
    PrizeModel::paintEvent(event);
}

void PrizeModelWidget::resizeEvent(QResizeEvent* event)
{
    PrizeModel::resizeEvent(event);
    // Placed after the base has handled the new size, since the panel and the awards do not follow
    // a layout.
    placePlayback();
    placeAwards();
}

void PrizeModelWidget::togglePlayback()
{
    if (m_playback->isVisible()) {
        m_playback->hide();
        return;
    }
    placePlayback();
    m_playback->show();
    // Brings the panel in front of its siblings, which it overlaps.
    m_playback->raise();
}

void PrizeModelWidget::placePlayback()
{
    // Above the audio button, its middle over the button's.
    auto* button = m_setting->findChild<QPushButton*>(QStringLiteral("btnAudio"));
    // If the button is not found, the whole strip serves as the anchor.
    const QRect under = button ? QRect(button->mapTo(this, QPoint(0, 0)), button->size())
                               : QRect(m_setting->mapTo(this, QPoint(0, 0)), m_setting->size());
    // Kept within the page: with a page 1000 wide, a panel of 200 and a button centred at 950, 850
    // becomes 800. A panel wider than the page starts at 0, as the inner qMax keeps the upper
    // bound from going negative.
    const int x
        = qBound(0, under.center().x() - m_playback->width() / 2, qMax(0, width() - m_playback->width()));
    // The panel's lower edge meets the top of widget_5: with that top at 700 and a height of 60, y
    // is 640.
    m_playback->move(x, ui->widget_5->mapTo(this, QPoint(0, 0)).y() - m_playback->height());
}
