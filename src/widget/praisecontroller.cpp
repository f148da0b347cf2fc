/*
 * Turns clicks, messages and server replies into two steps: countPraise raises the count, and
 * requestTrophy queues the effect. A teacher's click and a message about another member take both
 * steps at once. A message about the own uid goes to postEncourage first, and the steps follow in
 * its success slot. Counting needs a lesson, which supplies the member list, while m_trophyShowing
 * stays set from the request until the presenter returns.
 */
#include "widget/praisecontroller.h"

#include "biz/httpapi/studentapis.h"
#include "biz/im/imtext.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "widget/classcontrols.h"
#include "widget/praiseeffectswidget.h"
#include "widget/widgetvideoitem.h"
#include "widget/widgetvideoitemlist.h"

#include <QEventLoop>
#include <QTimer>
#include <QtDebug>

PraiseController::PraiseController(WidgetVideoItemList* tiles, QWidget* room, QObject* parent)
    : QObject(parent)
    , m_tiles(tiles)
    , m_room(room)
    , m_presenter(&PraiseController::showOverlay)
{
}

PraiseController::~PraiseController() = default;

void PraiseController::setTrophyPresenter(TrophyPresenter presenter)
{
    // An empty function selects the default again, so showTrophyCartoon can call m_presenter
    // without testing it.
    m_presenter = presenter ? std::move(presenter) : TrophyPresenter(&PraiseController::showOverlay);
}

void PraiseController::showOverlay(QWidget* room, WidgetVideoItem* target)
{
    QPointer<PraiseEffectsWidget> overlay = new PraiseEffectsWidget(room);
    overlay->setTargetWidget(target);
    QEventLoop loop;
    connect(overlay, &PraiseEffectsWidget::signal_close, &loop, &QEventLoop::quit);
    // The window the overlay belongs to may close meanwhile and take the overlay with it.
    connect(overlay, &QObject::destroyed, &loop, &QEventLoop::quit);
    overlay->show();
    loop.exec(QEventLoop::DialogExec);
    // If the window took the overlay with it, the QPointer is null by now and this delete does
    // nothing.
    delete overlay.data();
}

int PraiseController::pendingReports() const
{
    // Counts the reply holders that are direct children of this controller, so it relies on each
    // holder being parented here and deleting itself once answered.
    return findChildren<EntityNetworkReplyHolder*>(QString(), Qt::FindDirectChildrenOnly).size();
}

bool PraiseController::countPraise(const QString& uid, int* likeNum)
{
    UserList* members = this->members();
    UserInfo member;
    if (!members || !members->getUserInfoByUid(uid, member))
        return false;
    // The change is made on a copy and written back, then the tile gets the same number: 4 becomes
    // 5 in both. A member without a tile is still counted.
    member.likeNum += 1;
    members->setUserInfoByUid(member);
    if (WidgetVideoItem* tile = m_tiles ? m_tiles->getWidgetByUid(uid) : nullptr)
        tile->setLikeNum(member.likeNum);
    if (likeNum)
        *likeNum = member.likeNum;
    return true;
}

void PraiseController::requestTrophy(const QString& uid)
{
    if (m_trophyShowing)
        return;
    // Set already at the request, so two praises handled before the event loop runs again give two
    // counts but one trophy.
    m_trophyShowing = true;
    QTimer::singleShot(0, this, [this, uid] { showTrophyCartoon(uid); });
}

void PraiseController::showTrophyCartoon(const QString& uid)
{
    // Repeated here because this method can also be called directly, without requestTrophy.
    m_trophyShowing = true;
    WidgetVideoItem* target = m_tiles ? m_tiles->getWidgetByUid(uid) : nullptr;
    // The presenter may run an event loop in which this controller is deleted. The guard is a
    // local and can still be asked then, whereas writing m_trophyShowing would touch freed memory.
    QPointer<PraiseController> self(this);
    m_presenter(m_room, target);
    if (!self)
        return; // the page went away while the effect ran
    m_trophyShowing = false;
    qInfo("showTrophyCartoon end");
}

void PraiseController::slot_clickePraise(const UserInfo& user)
{
    EncourageMessage praise;
    praise.classid = classId();
    praise.type = 1;
    praise.uid = user.uid;
    praise.name = user.nickname;
    praise.score = 1;
    Singleton<SendAndReceiveMsg>::instance()->sendMsg(
        praise, IMMsgType::Encourage, m_lesson ? m_lesson->teacherUid() : QString());
    // Counted at once, without waiting for an answer to the message.
    countPraise(user.uid);
    requestTrophy(user.uid);
}

void PraiseController::slot_receiveEncourageMsg(const ImMsgInfo& info, const EncourageMessage& data)
{
    if (!ClassControls::isFromTeacher(info, "praise"))
        return;
    const QString teacherUid = m_lesson ? m_lesson->teacherUid() : QString();
    qInfo().noquote() << QStringLiteral("slot_receiveEncourageMsg classId:") + ImText::cut(data.classid);
    // The empty test keeps a message without a uid from matching an own uid that is empty too.
    if (!data.uid.isEmpty() && m_lesson && data.uid == m_lesson->ownUid()) {
        // The own praise counts once the server has recorded it.
        postEncourage(classId(), teacherUid);
        qInfo() << "slot_receiveEncourageMsg uid:" << teacherUid.toLongLong();
        return;
    }
    countPraise(data.uid);
    requestTrophy(data.uid);
}

void PraiseController::postEncourage(const QString& classId, const QString& uid)
{
    qInfo().noquote() << QStringLiteral("postEncourage uid:") + uid;
    // Every praise is its own record on the server: a report still under way is not aborted for
    // the next one, and each handle deletes itself when its request has ended.
    EntityNetworkReplyHolder* reply = Singleton<StudentApis>::instance()->postEncourage(this, classId, uid);
    // Lets several reports run side by side without a member to track them.
    reply->setAutoDelete(true);
    connect(reply, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &PraiseController::slot_onSuccess_getPostEncourage);
    connect(reply, &EntityNetworkReplyHolder::signal_onFailure, this,
        &PraiseController::slot_onFailure_getPostEncourage);
}

void PraiseController::slot_onSuccess_getPostEncourage(QString response)
{
    Q_UNUSED(response)
    const QString own = m_lesson ? m_lesson->ownUid() : QString();
    int likeNum = 0;
    // When the own uid is not in the member list, neither the trophy nor the signal follows.
    if (!countPraise(own, &likeNum))
        return;
    requestTrophy(own);
    // Clamped before the cast, since a negative count would wrap: -1 would become 4294967295.
    Singleton<SignalQueueMgr>::instance()->signalChangeLike(uint(qMax(0, likeNum)));
    qInfo() << "slot_onSuccess_getPostEncourage likeNum:" << likeNum;
}

void PraiseController::slot_onFailure_getPostEncourage(BaseEntity entity)
{
    // Nothing has to be undone, because the own count is raised in the success slot.
    qWarning().noquote() << QStringLiteral("praise report failed, not counted. ") + entity.toString();
}
