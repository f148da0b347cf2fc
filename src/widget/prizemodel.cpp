/*
 * Puts awards on the members' cards of a prize page and paints the turning light behind them.
 * addCard wraps a video tile in a card kept in wrappers; showAward lays an overlay for that card
 * over prizeArea() and keeps it in animations, so the two lists are matched by uid, not by index.
 * Awards recorded in userList are shown again without a flight on show and through placeAwards.
 * The light timer just asks for repaints; the angle moves on in paintPrizeArea, which a derived
 * page calls while painting.
 */
#include "widget/prizemodel.h"

#include "utility/pathutil.h"
#include "utility/translatelanguage.h"
#include "utility/userlist.h"
#include "widget/modelwidgetvideo.h"
#include "widget/prizemodelanimation.h"
#include "widget/widgetvideoitem.h"
#include "widget/widgetvideoitemlist.h"

#include <QPainter>
#include <QtDebug>

namespace {
struct AwardPicture
{
    int id;
    const char* file;
    int endOffset;
};

// The last value is added to the card's y for the flight's end: a card at y 400 gives 290 for the
// crown, above the card's top edge, and 510 for the medal.
constexpr AwardPicture kAwards[] = {
    {PrizeModel::Crown, "crown_big.png", -110},
    {PrizeModel::Medal, "medal_big.png", 110},
    {PrizeModel::Flower, "flower_big.png", 100},
    {PrizeModel::Doll, "doll_big.png", 90},
    {PrizeModel::Car, "car_big.png", 100},
    {PrizeModel::Ball, "ball_big.png", 100},
};

const AwardPicture* awardOf(int id)
{
    for (const AwardPicture& award : kAwards) {
        if (award.id == id)
            return &award;
    }
    return nullptr;
}

QString text(const char* key)
{
    return Translatelanguage::instance()->getText(QLatin1String(key));
}
} // namespace

PrizeModel::PrizeModel(QWidget* parent)
    : OwnTilesMode(parent)
{
    modeType = PrizeMode;
    connect(userList, &UserList::onVideoMuteChange, this, &PrizeModel::slot_videoMuteChanged);
    background.load(QStringLiteral(":/image/background/background.png"));
    light.load(QStringLiteral(":/image/background/light.png"));
    // The light turns at a frame rate, and only while the page is shown.
    lightTimer.setInterval(kLightFrameMs);
    connect(&lightTimer, &QTimer::timeout, this, QOverload<>::of(&QWidget::update));
}

PrizeModel::~PrizeModel() = default;

bool PrizeModel::isDrawnAward(int awardId)
{
    return awardOf(awardId) != nullptr;
}

QString PrizeModel::awardPicturePath(int awardId)
{
    const AwardPicture* award = awardOf(awardId);
    return award ? PathUtil::joinPath(PathUtil::getResourcesDir(), QLatin1String(award->file)) : QString();
}

int PrizeModel::awardEndOffset(int awardId)
{
    const AwardPicture* award = awardOf(awardId);
    return award ? award->endOffset : 0;
}

QPoint PrizeModel::cardPoint(const ModelWidgetVideo* card, const QWidget* area)
{
    // mapTo needs area to be an ancestor of the card, so cards must be built somewhere inside the
    // prize area.
    return card->mapTo(area, QPoint(0, 0));
}

PrizeModelAnimation* PrizeModel::animationOf(const QString& uid) const
{
    for (const QPointer<PrizeModelAnimation>& animation : animations) {
        if (animation && animation->getUid() == uid)
            return animation;
    }
    return nullptr;
}

ModelWidgetVideo* PrizeModel::addCard(WidgetVideoItem* tile, QWidget* parent)
{
    const UserInfo member = tile->getUserInfo();
    auto* card = new ModelWidgetVideo(parent);
    card->addVideoWidget(tile);
    card->setName(member.nickname);
    card->setLikeNum(member.likeNum);
    card->setUid(member.uid);
    wrappers.append(card);
    return card;
}

bool PrizeModel::showAward(ModelWidgetVideo* wrapper, int awardId, bool animate)
{
    const QString uid = wrapper->getUid();
    if (PrizeModelAnimation* previous = animationOf(uid)) {
        if (!previous->isReady())
            return false;
        // Replaced: the closed overlay goes, rather than piling up for the rest of the lesson.
        previous->close();
        // deleteLater takes effect once control is back in the event loop, so the old overlay
        // leaves the list here; otherwise animationOf could still find it ahead of the new one.
        animations.removeAll(previous);
        previous->deleteLater();
    }
    QWidget* area = prizeArea();
    auto* animation = new PrizeModelAnimation(area);
    animation->setUid(uid);
    animations.append(animation);
    animation->show();
    const QPoint p = cardPoint(wrapper, prizeArea());
    const QPoint start = flightStart(p);
    const QPoint end(p.x(), p.y() + awardEndOffset(awardId));
    if (isDrawnAward(awardId))
        animation->showAnimation(awardPicturePath(awardId), start, end, awardId, animate);
    return true;
}

bool PrizeModel::recordAward(const QString& uid, const QString& awardId)
{
    UserInfo member;
    if (!userList->getUserInfoByUid(uid, member))
        return false;
    // The whole record was read first and goes back with one field changed, so the member's other
    // values are kept.
    member.award_id = awardId;
    return userList->setUserInfoByUid(member);
}

void PrizeModel::checkAwardInfo()
{
    for (ModelWidgetVideo* wrapper : qAsConst(wrappers)) {
        UserInfo member;
        if (!userList->getUserInfoByUid(wrapper->getUid(), member))
            continue;
        // toInt gives 0 for empty or non-numeric text, which passes over a member without an
        // award. An award still in flight is left alone, because showAward then returns false.
        const int awardId = member.award_id.toInt();
        if (awardId > 0) {
            showAward(wrapper, awardId, false);
            qInfo() << "last awardid:" << awardId;
        }
    }
}

void PrizeModel::placeAwards()
{
    const QSize size = prizeArea()->size();
    for (const QPointer<PrizeModelAnimation>& animation : qAsConst(animations)) {
        if (!animation)
            continue;
        for (ModelWidgetVideo* wrapper : qAsConst(wrappers)) {
            if (wrapper->getUid() != animation->getUid())
                continue;
            const QPoint p = cardPoint(wrapper, prizeArea());
            animation->resetPosition(size, QPoint(p.x(), p.y() + 40));
        }
    }
    // Overlays that are ready and whose member has a recorded award are replaced here by new ones
    // at the card's present place. The size and positions set above matter for the overlays that
    // stay.
    checkAwardInfo();
}

void PrizeModel::paintPrizeArea(QPainter& painter, const QRect& area, QPoint centre)
{
    painter.drawImage(area, background);
    // Every call turns the light by 3 degrees, whatever caused the repaint. With the timer alone a
    // full turn takes 120 paints, about 3.6 seconds.
    lightAngle += 3;
    if (!light.isNull()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The origin moves to centre before the rotation, so the light turns about its own middle.
        // It is drawn at half size: 800 x 600 becomes (-200, -150, 400, 300).
        painter.translate(centre);
        painter.rotate(lightAngle);
        const int w = light.width();
        const int h = light.height();
        painter.drawPixmap(QRect(-w / 4, -h / 4, w / 2, h / 2), light, light.rect());
        painter.restore();
    }
    if (lightAngle >= 360)
        lightAngle = 0;
}

void PrizeModel::showEvent(QShowEvent* event)
{
    OwnTilesMode::showEvent(event);
    lightTimer.start();
    checkAwardInfo();
}

void PrizeModel::hideEvent(QHideEvent* event)
{
    lightTimer.stop();
    OwnTilesMode::hideEvent(event);
}

void PrizeModel::slot_videoMuteChanged(QString uid, bool mute)
{
    WidgetVideoItem* item = videoWidgets->getWidgetByUid(uid);
    if (!item)
        return;
    item->muteVideo(mute);
    // A muted member who is not in the channel keeps whatever alert text the tile already has.
    if (!mute)
        item->setAlertText(QString());
    else if (userList->getIsInChannel(uid))
        item->setAlertText(text("cameraNotOpen"));
}
