/*
 * Lays out the student's prize page and reacts to awards. CreateVideo goes through the member
 * tiles: the teacher's is remembered and positioned while painting, the others are wrapped in
 * cards placed in a row. An award message then looks up the cards by uid, shows the award and
 * records it. The base class PrizeModel does the card, flight and drawing work and asks this class
 * for the prize area and the starting point of a flight.
 */
#include "widget/student/prizemodelwidgetstu.h"

#include "biz/im/imtext.h"
#include "mgr/globalcurrentuser.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "ui_prizemodelwidgetstu.h"
#include "utility/userlist.h"
#include "widget/classcontrols.h"
#include "widget/modelwidgetvideo.h"
#include "widget/widgetvideoitem.h"
#include "widget/widgetvideoitemlist.h"

#include <QPainter>
#include <QtDebug>

PrizemodelwidgetStu::PrizemodelwidgetStu(QWidget* parent)
    : PrizeModel(parent)
    , ui(new Ui::PrizemodelwidgetStu)
{
    ui->setupUi(this);
    ui->teacherLayout->addStretch();
    connect(Singleton<SendAndReceiveMsg>::instance(), &SendAndReceiveMsg::signal_receiveAwardControl, this,
        &PrizemodelwidgetStu::slot_PrizePresentation);
}

PrizemodelwidgetStu::~PrizemodelwidgetStu()
{
    delete ui;
}

WidgetVideoItem* PrizemodelwidgetStu::teacherTile() const
{
    return m_teacherTile;
}

QWidget* PrizemodelwidgetStu::prizeArea() const
{
    return ui->widget_main;
}

// The x is the same for every card, the y follows the card: with the area's right edge at 1000 and
// a card point at y 300, the flight starts at (420, 240).
QPoint PrizemodelwidgetStu::flightStart(QPoint cardPoint) const
{
    return QPoint(ui->widget_main->geometry().right() / 2 - 80, cardPoint.y() - 60);
}

void PrizemodelwidgetStu::CreateVideo(const UserList& users)
{
    qInfo("CreateVideo()  this:%p", static_cast<void*>(this));
    videoWidgets->init(users, this);
    const QString ownUid = Singleton<GlobalCurrentUser>::instance()->getUserId();
    for (int i = 0; i < videoWidgets->count(); ++i) {
        WidgetVideoItem* item = videoWidgets->getWidgetByIdx(i);
        // A missing tile ends the loop rather than being skipped, so no tile after it is set up.
        if (!item)
            break;
        item->muteVideo(false);
        item->showVideo();
        const UserInfo member = item->getUserInfo();
        if (member.userType == 2) {
            item->setAlertText(QString());
            m_teacherTile = item; // placed in the top-right corner by paintEvent
            continue;
        }
        item->hideTool();
        const bool inChannel = users.getIsInChannel(member.uid);
        const bool muted = users.getIsMuteVideo(member.uid);
        qInfo().noquote() << QStringLiteral("uid mute ") << ImText::cut(member.uid) << muted;
        // The user's own tile counts as present even when the list does not yet show them in the
        // channel. The empty check keeps a blank own uid from matching a member whose uid is blank
        // too.
        const bool present = inChannel || (!ownUid.isEmpty() && member.uid == ownUid);
        if (present && muted) {
            item->setAlertText(tr("camera not open"));
            // Reverses the unmuting at the top of the loop, which is applied to every tile first.
            item->muteVideo(true);
        } else if (present) {
            item->setAlertText(QString());
        } else {
            item->setAlertText(QStringLiteral("小伙伴正在赶来..."));
        }
        qInfo().noquote() << QStringLiteral("是否加入房间：") << inChannel;
        addStudentTile(item);
    }
}

void PrizemodelwidgetStu::addStudentTile(WidgetVideoItem* tile)
{
    ModelWidgetVideo* card = addCard(tile, ui->widget_main);
    ui->studentsvideoLayout->addWidget(card, 0, Qt::AlignHCenter | Qt::AlignTop | Qt::AlignVCenter);
}

// Copies the like count from the member list to the card with this uid. A uid without a card or
// without a list entry changes nothing.
void PrizemodelwidgetStu::updateMemberTile(const QString& uid)
{
    for (ModelWidgetVideo* card : qAsConst(wrappers)) {
        if (card->getUid() != uid)
            continue;
        UserInfo member;
        if (userList->getUserInfoByUid(uid, member)) {
            card->setLikeNum(member.likeNum);
            return;
        }
    }
}

void PrizemodelwidgetStu::slot_PrizePresentation(const ImMsgInfo& info, const PrizeModelAwardControl& award)
{
    if (!ClassControls::isFromTeacher(info, "Prize"))
        return;
    for (const QString& sid : award.sids) {
        for (ModelWidgetVideo* card : qAsConst(wrappers)) {
            if (card->getUid() != sid)
                continue;
            // The award is recorded only if showAward reports success, so one it turns down is not
            // recorded here.
            if (showAward(card, award.awardid, true))
                recordAward(sid, QString::number(award.awardid));
        }
    }
    qInfo().noquote() << QStringLiteral("classId :%1,tid :%2,awardid :%3")
                             .arg(ImText::cut(award.classid), ImText::cut(award.tid))
                             .arg(award.awardid);
}

void PrizemodelwidgetStu::paintEvent(QPaintEvent* event)
{
    const QRect area = ui->widget_main->geometry();
    {
        // The inner scope ends this painter before the base paintEvent runs, because a widget can
        // have only one active painter at a time.
        QPainter painter(this);
        paintPrizeArea(painter, area, QPoint(area.width() / 2, area.height() * 2 / 5));
    }
    PrizeModel::paintEvent(event);
    if (m_teacherTile) {
        const QRect corner(
            width() - m_teacherTile->width(), 1, m_teacherTile->width(), m_teacherTile->height());
        // Moving the tile only when its place differs avoids a geometry change on every paint. A
        // 200 by 150 tile on a page 1200 wide belongs at (1000, 1).
        if (m_teacherTile->geometry() != corner)
            m_teacherTile->setGeometry(corner);
    }
}

void PrizemodelwidgetStu::resizeEvent(QResizeEvent* event)
{
    PrizeModel::resizeEvent(event);
    // Comes after the base resize, so that the awards are placed again for the new size.
    placeAwards();
}
