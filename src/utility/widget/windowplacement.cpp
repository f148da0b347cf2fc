#include "utility/widget/windowplacement.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QPolygon>
#include <QScreen>
#include <QWidget>

namespace WindowPlacement {

QPoint centredOver(const QWidget* dialog, const QWidget* over)
{
    const QWidget* host = over ? over->window() : nullptr;
    QRect area;
    if (host && host->isVisible() && host->frameGeometry().topLeft() != QPoint(0, 0)) {
        area = host->frameGeometry();
    } else {
        const QScreen* screen = host ? host->screen() : QGuiApplication::primaryScreen();
        if (screen)
            area = screen->availableGeometry();
    }
    return area.center() - dialog->rect().center();
}

QRegion roundedPanel(const QRect& panel, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(panel), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace WindowPlacement
