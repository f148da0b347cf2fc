#pragma once

#include "widget/owntilesmode.h"
#include "widget/prizemodelanimation.h"

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>

class ModelWidgetVideo;
class WidgetVideoItem;

class QPainter;

// The prize mode's page base (mode 1) of both roles: on its own video tiles (OwnTilesMode) it also
// follows the members' camera mute state, and it knows the six awards. The pages (PrizemodelwidgetStu,
// PrizeModelWidget) build the tiles into their award-layout cards and show the awards.
class PrizeModel : public OwnTilesMode
{
    Q_OBJECT
public:
    // The award ids of the Prize message and of the teacher's buttons.
    enum Award
    {
        Crown = 1,
        Medal = 2,
        Flower = 3,
        Doll = 4,
        Car = 5,
        Ball = 6,
    };

    explicit PrizeModel(QWidget* parent = nullptr);
    ~PrizeModel() override;

    // Awards 1 to 6 have a picture; any other id shows nothing.
    static bool isDrawnAward(int awardId);
    // The award's picture in the resources folder beside the program (empty for other ids).
    static QString awardPicturePath(int awardId);
    // What the award's flight adds to the card's y at its end (0 for other ids).
    static int awardEndOffset(int awardId);
    // The card's top-left corner in the coordinates of area (the awards' overlays lie over it), so
    // that an award lands at the same place on its card whatever the page's size.
    static QPoint cardPoint(const ModelWidgetVideo* card, const QWidget* area);

    // The light turns by one step per frame at this rate while the page is shown.
    static constexpr int kLightFrameMs = 30;

    const QList<ModelWidgetVideo*>& cards() const { return wrappers; }
    // The award overlay of the student uid; null when none.
    PrizeModelAnimation* animationOf(const QString& uid) const;
    bool isLightTurning() const { return lightTimer.isActive(); }
    int getLightAngle() const { return lightAngle; }

protected:
    // The area the awards fly over (the overlays' parent), and where a flight to the card at
    // cardPoint starts.
    virtual QWidget* prizeArea() const = 0;
    virtual QPoint flightStart(QPoint cardPoint) const = 0;

    // A new award-layout card in parent around the member's tile (name, likes, uid), kept in
    // wrappers; the page places it.
    ModelWidgetVideo* addCard(WidgetVideoItem* tile, QWidget* parent);
    // Shows the award on the card: flown when animate, else placed at once. False (and nothing
    // shown) while the student's previous award is still in flight.
    bool showAward(ModelWidgetVideo* wrapper, int awardId, bool animate);
    // The member's last award id becomes awardId's text; false when uid is not a member.
    bool recordAward(const QString& uid, const QString& awardId);
    // Every card's recorded award placed again (from show and resize).
    void checkAwardInfo();
    // The overlays follow the prize area's size and their cards' places, then checkAwardInfo.
    void placeAwards();
    // The prize ground and the turning light over area, the light turned about centre.
    void paintPrizeArea(QPainter& painter, const QRect& area, QPoint centre);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    QList<ModelWidgetVideo*> wrappers; // one card per student, in member-list order
    QList<QPointer<PrizeModelAnimation>> animations; // at most one per student uid
    QImage background;
    QPixmap light;
    QTimer lightTimer;
    // The light's turn in degrees, +3 on every paint, back to 0 at a full turn.
    int lightAngle = 0;

private slots:
    void slot_videoMuteChanged(QString uid, bool mute);
};
