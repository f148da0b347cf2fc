/*
 * Flies or places one award picture on a transparent overlay and adds its stars and rope a little
 * later. showAnimation stores the type and end point, because the timer that calls
 * slot_showSpecialEffects passes no arguments. m_ready is false from the start of a flight until
 * its finished signal, and showAnimation ignores calls in that time. After a resize, resetPosition
 * places the same labels from the card's point instead of the flight's end. The flower rain is
 * separate and uses its own labels and counters.
 */
#include "widget/prizemodelanimation.h"

#include "role/buildrole.h"
#include "utility/constants.h"
#include "utility/pathutil.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QRandomGenerator>
#include <QTimer>
#include <QtDebug>

namespace {
// These numbers must stay equal to PrizeModel::Award, since showAward passes those ids on as the
// award type.
constexpr int kAwardCrown = 1;
constexpr int kAwardMedal = 2;
constexpr int kAwardFlower = 3;
constexpr int kAwardDoll = 4;
constexpr int kAwardCar = 5;
constexpr int kAwardBall = 6;
constexpr int kFlowersPerRound = 5;
constexpr int kFallMs = 1000;

int randomProduct()
{
    QRandomGenerator* random = QRandomGenerator::global();
    // Both factors are at most 32767, so the product is at most 1073676289 and fits an int. It is
    // never negative, and so neither is a remainder taken from it.
    return int(random->bounded(1 << 15)) * int(random->bounded(1 << 15));
}
} // namespace

PrizeModelAnimation::PrizeModelAnimation(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PrizeModelAnimation"));
    setWindowTitle(QStringLiteral("Form"));
    setMinimumSize(740, 604);
    resize(740, 604);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Over the whole area, in its coordinates: the cards' points are measured in them.
    if (parent)
        setGeometry(parent->rect());
}

PrizeModelAnimation::~PrizeModelAnimation() = default;

QVector<QRect> PrizeModelAnimation::buildPath(QPoint start, QPoint end, int awardType)
{
    const int sx = start.x();
    const int sy = start.y();
    // Example for a medal in the teacher's program, start (300, 500) and end (200, 510): y goes
    // 500, 420, 390, 320 at x 300, then 430 and 510 at x 217. The crown has its end twice, so it
    // does not drop from above.
    const int top = isStudentApp() == 1 ? sy - 150 : sy - 180;
    const int aboveEnd = awardType == kAwardCrown ? end.y() : end.y() - 80;
    const QSize side(kPathSide, kPathSide);
    return {QRect(QPoint(sx, sy), side), QRect(QPoint(sx, sy - 80), side), QRect(QPoint(sx, sy - 110), side),
        QRect(QPoint(sx, top), side), QRect(QPoint(end.x() + 17, aboveEnd), side),
        QRect(QPoint(end.x() + 17, end.y()), side)};
}

QVector<PrizeModelAnimation::Effect> PrizeModelAnimation::effectsFor(int awardType, QPoint end)
{
    const QString star1 = QStringLiteral("star1.png");
    const QString star2 = QStringLiteral("star2.png");
    const int x = end.x();
    const int y = end.y();
    if (awardType == kAwardCrown)
        return {{QStringLiteral("starA"), star1, QPoint(x + 95, y + 75)},
            {QStringLiteral("starB"), star2, QPoint(x + 50, y + 105)},
            {QStringLiteral("starC"), star1, QPoint(x + 115, y + 100)}};
    if (awardType == kAwardMedal)
        return {{QStringLiteral("starA"), star1, QPoint(x + 100, y + 20)},
            {QStringLiteral("starB"), star2, QPoint(x + 50, y + 40)},
            {QStringLiteral("rope"), QStringLiteral("rope.png"), QPoint(x - 3, y - 60)}};
    return {};
}

QPoint PrizeModelAnimation::restingPlace(int awardType, QPoint p)
{
    // The point passed in is already 40 below the card's top. A medal on a card at y 400 gets 440
    // and rests at 510, the same y at which its flight ends.
    switch (awardType) {
    case kAwardCrown:
        return QPoint(p.x() + 17, p.y() - 150);
    case kAwardMedal:
        return QPoint(p.x() + 17, p.y() + 70);
    case kAwardBall:
        return QPoint(p.x() + 17, p.y() + 50);
    case kAwardFlower:
    case kAwardDoll:
    case kAwardCar:
    default:
        return QPoint(p.x() + 17, p.y() + 60);
    }
}

// Returns the member pointer by reference, so that slot_showSpecialEffects can store a new label
// in it. A name that matches none of the first three gives the starC slot, so a new effect name
// needs its own branch.
QLabel*& PrizeModelAnimation::labelSlot(const QString& name)
{
    if (name == QLatin1String("rope"))
        return m_rope;
    if (name == QLatin1String("starA"))
        return m_starA;
    if (name == QLatin1String("starB"))
        return m_starB;
    return m_starC;
}

QLabel* PrizeModelAnimation::effectLabel(const QString& name) const
{
    return const_cast<PrizeModelAnimation*>(this)->labelSlot(name);
}

void PrizeModelAnimation::showAnimation(
    const QString& picturePath, QPoint start, QPoint end, int awardType, bool animate)
{
    qInfo().noquote() << QStringLiteral(" end point=========x:") << end.x() << QStringLiteral("y:")
                      << end.y();
    if (!m_ready)
        return;
    m_end = end;
    m_ready = false;
    m_awardType = awardType;
    if (!m_award) {
        m_award = new QLabel(this);
        // The picture at its label's corner, where its place is given, also while the flight
        // makes the label larger than the picture.
        m_award->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    QImage picture;
    if (!picture.load(picturePath)) {
        // Nothing to show; the overlay stays free for the student's next award.
        qCritical().noquote() << QStringLiteral("award picture cannot be read: %1").arg(picturePath);
        m_ready = true;
        return;
    }
    m_award->setPixmap(QPixmap::fromImage(picture));
    m_award->adjustSize();
    // A child added to a parent that is already visible stays hidden until it is shown itself, and
    // showAward shows the overlay first.
    m_award->show();
    if (animate) {
        startFlight(buildPath(start, end, awardType));
        // By then the picture has reached its end point, so the effects appear around an award at
        // rest. With this as the context object, the call is dropped if the overlay is deleted
        // earlier.
        QTimer::singleShot(kEffectsDelayMs, this, &PrizeModelAnimation::slot_showSpecialEffects);
    } else {
        m_award->move(end.x() + 17, end.y());
        QTimer::singleShot(1, this, &PrizeModelAnimation::slot_showSpecialEffects);
        m_ready = true;
    }
}

void PrizeModelAnimation::startFlight(const QVector<QRect>& path)
{
    const int n = path.size();
    if (n < 2)
        return;
    auto* flight = new QPropertyAnimation(m_award, "geometry", this);
    connect(flight, &QPropertyAnimation::finished, this, &PrizeModelAnimation::slot_destroyAnimation);
    flight->setDuration(kFlightMs);
    flight->setStartValue(path.first());
    // Six rectangles give a step of 10 / 6 = 1, so they fall at 0, 0.1 and so on up to 0.5 of the
    // time. The end value repeats the last one: the award arrives after 1250 of the 2500 ms and
    // rests until the flight finishes. Ten rectangles are the most that fit, as the step becomes 0
    // beyond that.
    const int step = 10 / n;
    for (int i = 0; i < n; ++i)
        flight->setKeyValueAt(i * step * 0.1, path.at(i));
    flight->setEndValue(path.last());
    m_flight = flight;
    flight->start(QAbstractAnimation::KeepWhenStopped);
}

void PrizeModelAnimation::slot_destroyAnimation()
{
    // Nothing is destroyed here: the flight object belongs to the overlay and goes with it. This
    // lets showAward replace the overlay.
    m_ready = true;
}

void PrizeModelAnimation::slot_showSpecialEffects()
{
    const QVector<Effect> effects = effectsFor(m_awardType, m_end);
    for (const Effect& effect : effects) {
        QLabel*& label = labelSlot(effect.label);
        if (!label)
            label = new QLabel(this);
        if (effect.label == QLatin1String("rope"))
            label->lower();
        showEffect(label, PathUtil::joinPath(PathUtil::getResourcesDir(), effect.file), effect.position);
    }
}

void PrizeModelAnimation::showEffect(QLabel* label, const QString& filePath, QPoint position)
{
    QImage picture;
    if (!picture.load(filePath)) {
        qWarning().noquote() << QStringLiteral("award effect picture cannot be read: %1").arg(filePath);
        return;
    }
    label->setPixmap(QPixmap::fromImage(picture));
    label->adjustSize();
    label->move(position);
    label->show();
}

void PrizeModelAnimation::resetPosition(QSize size, QPoint p)
{
    // A fixed size also replaces the minimum of 740 x 604 from the constructor, so the overlay can
    // follow a smaller area.
    setFixedSize(size);
    if (!m_award)
        return;
    m_award->move(restingPlace(m_awardType, p));
    const int x = p.x();
    const int y = p.y();
    auto place = [](QLabel* label, int lx, int ly) {
        if (label)
            label->move(lx, ly);
    };
    // These are the places of effectsFor, measured from the card's y + 40 instead of the flight's
    // end. The crown's starA: -110 + 75 there and 40 - 75 here both give 35 above the card's top.
    // Change both together.
    if (m_awardType == kAwardCrown) {
        place(m_starA, x + 95, y - 75);
        place(m_starB, x + 50, y - 45);
        place(m_starC, x + 115, y - 50);
    } else if (m_awardType == kAwardMedal) {
        place(m_rope, x - 3, y + 10);
        place(m_starA, x + 100, y + 90);
        place(m_starB, x + 50, y + 110);
    }
}

QRect PrizeModelAnimation::flowerEndRect(int index) const
{
    const FlowerImageInfo& flower = PrizeFlowerImageTable[size_t(index)];
    // The x lies from 299 left to 300 right of the middle: 71 to 670 for a width of 740.
    const int x = width() / 2 - randomProduct() % 600 + 300;
    // qMax keeps the divisor from being 0 while the overlay has no height.
    const int y = randomProduct() % qMax(1, height()) + 200;
    return QRect(x, y, flower.width, flower.height);
}

void PrizeModelAnimation::slot_scatterFlowers()
{
    for (int i = 0; i < kFlowersPerRound; ++i) {
        const int x = width() / 2 - randomProduct() % 600 + 300;
        auto* label = new QLabel(this);
        label->setAttribute(Qt::WA_TranslucentBackground);
        label->lower();
        m_flowers.append(label);
        // One index serves both the start and the end rectangle, so the flower keeps its size
        // while falling.
        const int index = randomProduct() % int(PrizeFlowerImageTable.size());
        const FlowerImageInfo& flower = PrizeFlowerImageTable[size_t(index)];
        const QRect from(x, 0, flower.width, flower.height);
        label->setGeometry(from);
        label->setPixmap(QPixmap(flower.imagePath));
        label->show();
        auto* fall = new QPropertyAnimation(label, "geometry", this);
        fall->setDuration(kFallMs);
        fall->setStartValue(from);
        fall->setEndValue(flowerEndRect(index));
        connect(fall, &QPropertyAnimation::finished, this, &PrizeModelAnimation::slot_animationFinished);
        fall->start(QAbstractAnimation::KeepWhenStopped);
        ++m_flowersCreated;
    }
    if (m_flowersCreated < kRainFlowers)
        QTimer::singleShot(1, this, &PrizeModelAnimation::slot_scatterFlowers);
}

void PrizeModelAnimation::slot_animationFinished()
{
    if (m_flowersClosed >= m_flowersCreated || m_flowersClosed >= m_flowers.size())
        return;
    // m_flowersClosed is both the count and the index of the next label to close. The falls all
    // last equally long, so the oldest open flower stands for the one that finished. Closed labels
    // stay children of the overlay until it is destroyed.
    if (QLabel* oldest = m_flowers.at(m_flowersClosed))
        oldest->close();
    ++m_flowersClosed;
}
