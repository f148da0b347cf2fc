#pragma once

#include <QLabel>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QPropertyAnimation>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>
#include <QWidget>

// One award on one student's card of a prize page: a transparent overlay over the page's prize
// area that flies the award picture from above the student row along a fixed path onto the card,
// or places it there at once when an earlier award is shown again, and adds the award's effects
// (stars for the crown and the medal, the medal's rope). The page makes one overlay per student and
// award, and a new one for the student's next award once this one is ready again.
class PrizeModelAnimation : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFlightMs = 2500;
    static constexpr int kEffectsDelayMs = 1500;
    static constexpr int kPathSide = 160;
    static constexpr int kRainFlowers = 60;

    // One effect picture: which label, its file beside the program and where it goes.
    struct Effect
    {
        QString label; // "rope", "starA", "starB", "starC"
        QString file; // the file name in the resources folder
        QPoint position;
    };

    explicit PrizeModelAnimation(QWidget* parent = nullptr);
    ~PrizeModelAnimation() override;

    // Shows the picture at picturePath for the award type: animate flies it from start to end along
    // buildPath, else it is placed at end at once. Nothing while a flight runs. A picture that
    // cannot be read shows nothing and leaves the overlay ready for the next award.
    void showAnimation(const QString& picturePath, QPoint start, QPoint end, int awardType, bool animate);
    // No flight runs.
    bool isReady() const { return m_ready; }
    // The page was resized: the overlay takes size, and the pictures are placed for the card
    // point p (the card's x, its y + 40).
    void resetPosition(QSize size, QPoint p);
    void setUid(const QString& uid) { m_uid = uid; }
    QString getUid() const { return m_uid; }

    // The six 160 x 160 rectangles of the flight from start to end: three steps up from the start,
    // a fourth higher in the teacher's program, then above the end (at the end for the crown) and
    // the end, both 17 pixels right of it.
    static QVector<QRect> buildPath(QPoint start, QPoint end, int awardType);
    // The effects of the award type for the flight's end point (none for types without effects).
    static QVector<Effect> effectsFor(int awardType, QPoint end);
    // Where resetPosition puts the award picture of the type for the card point p.
    static QPoint restingPlace(int awardType, QPoint p);

    int awardType() const { return m_awardType; }
    QLabel* awardLabel() const { return m_award; }
    // The effect label of that name ("rope", "starA", "starB", "starC"); null until made.
    QLabel* effectLabel(const QString& name) const;
    QPropertyAnimation* flight() const { return m_flight; }
    int flowersCreated() const { return m_flowersCreated; }
    int flowersClosed() const { return m_flowersClosed; }

public slots:
    void slot_showSpecialEffects();
    void slot_destroyAnimation();
    // A rain of flowers over the overlay: five flowers every millisecond until sixty fell.
    void slot_scatterFlowers();
    void slot_animationFinished();

private:
    void startFlight(const QVector<QRect>& path);
    void showEffect(QLabel* label, const QString& filePath, QPoint position);
    QLabel*& labelSlot(const QString& name);
    QRect flowerEndRect(int index) const;

    QString m_uid;
    bool m_ready = true;
    QLabel* m_award = nullptr;
    QLabel* m_rope = nullptr;
    QLabel* m_starA = nullptr;
    QLabel* m_starB = nullptr;
    QLabel* m_starC = nullptr;
    int m_awardType = 0;
    QPoint m_end;
    QPointer<QPropertyAnimation> m_flight;
    QList<QPointer<QLabel>> m_flowers;
    int m_flowersCreated = 0;
    int m_flowersClosed = 0;
};
