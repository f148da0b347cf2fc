#pragma once

#include <QGraphicsEffect>

// Draws its widget at half brightness: the widget's picture at 50 % opacity over opaque black. The
// lobby wears it while the notice pop-up is up.
class DarkenEffect : public QGraphicsEffect
{
    Q_OBJECT
public:
    using QGraphicsEffect::QGraphicsEffect;

protected:
    void draw(QPainter* painter) override;
};
