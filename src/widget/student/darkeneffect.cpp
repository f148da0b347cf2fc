/*
 * Paints the source's picture half transparent over black, so a colour value of 200 comes out as
 * 100.
 */
#include "widget/student/darkeneffect.h"

#include <QPainter>

void DarkenEffect::draw(QPainter* painter)
{
    QPoint offset;
    QPixmap pixmap;
    if (sourceIsPixmap()) {
        pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    } else {
        pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
        // This pixmap is already in device coordinates and must not be transformed again.
        painter->setWorldTransform(QTransform());
    }
    painter->fillRect(QRect(0, 0, pixmap.width(), pixmap.height()), Qt::black);
    painter->setOpacity(0.5);
    painter->drawPixmap(offset, pixmap);
}
