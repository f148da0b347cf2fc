/*
 * Positions top-level windows in two stages. First settleSize gives a hidden window the size it
 * will show with, then placeWithin moves it. Both public entry points only choose the area and the
 * screen, and centredWithin does the arithmetic without touching a widget. An empty area means the
 * whole available part of the screen. Sizing has to come first, because the corner is calculated
 * from the size.
 */
#include "utility/widget/windowplacement.h"

#include <QGuiApplication>
#include <QLayout>
#include <QPainterPath>
#include <QPolygon>
#include <QScreen>
#include <QWidget>

namespace WindowPlacement {

namespace {
// What showing the dialog would do to its size, done now: the style's polish, the layout's
// constraints and, for a window nobody sized, the size its contents want.
void settleSize(QWidget* dialog)
{
    if (dialog->isVisible())
        return;
    dialog->ensurePolished();
    if (QLayout* layout = dialog->layout())
        layout->activate();
    if (!dialog->testAttribute(Qt::WA_Resized))
        dialog->adjustSize();
}
} // namespace

QPoint centredWithin(const QSize& size, const QRect& area, const QRect& screen)
{
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(area.center());
    if (screen.isEmpty())
        return placed.topLeft();
    // The far limit is applied before the near one, so an oversized window keeps its left edge:
    // 1200 wide on a 1000 wide screen at 0 gives a limit of -200, and qMax then returns 0.
    const int x = qMax(screen.left(), qMin(placed.left(), screen.left() + screen.width() - size.width()));
    const int y = qMax(screen.top(), qMin(placed.top(), screen.top() + screen.height() - size.height()));
    return QPoint(x, y);
}

namespace {
void placeWithin(QWidget* window, const QRect& area, const QScreen* screen)
{
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // move() places the frame, so a visible window is measured with its frame; a hidden one has
    // only its own size to go by.
    const QSize size = window->isVisible() ? window->frameGeometry().size() : window->size();
    window->move(centredWithin(size, area.isEmpty() ? available : area, available));
}
} // namespace

void centre(QWidget* dialog, const QWidget* over)
{
    settleSize(dialog);
    const QWidget* host = over ? over->window() : nullptr;
    const QScreen* screen = host ? host->screen() : QGuiApplication::primaryScreen();
    QRect area;
    // Without a host, or with one that is hidden or reads as the origin, area stays empty and the
    // screen decides.
    if (host && host->isVisible() && host->frameGeometry().topLeft() != QPoint(0, 0))
        area = host->frameGeometry();
    placeWithin(dialog, area, screen);
}

void centreOnScreen(QWidget* window, const QScreen* screen)
{
    settleSize(window);
    placeWithin(window, QRect(), screen ? screen : QGuiApplication::primaryScreen());
}

QRegion roundedPanel(const QRect& panel, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(panel), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace WindowPlacement
