#pragma once

#include <QPoint>
#include <QRegion>

class QRect;
class QScreen;
class QSize;
class QWidget;

// Where a dialog goes that states no position of its own: in the middle of the window it opens
// over. Under a reparenting window manager the toolkit may not know yet where a window that placed
// itself on show really stands (it reads as the screen's origin); the dialog then goes to the
// middle of that window's screen, which is where the lobby and login windows place themselves.
namespace WindowPlacement {

// Moves dialog to the middle of over's window (null: of the primary screen), with the size the
// dialog shows with: one not shown yet is polished and laid out first (a window that has never been
// laid out still has the toolkit's default size). The dialog stays inside the available area of
// that window's screen; one larger than the area keeps its top-left corner (its title and close
// button) on the screen.
void centre(QWidget* dialog, const QWidget* over);
// The same for a window of its own: in the middle of the screen's available area (null: the
// primary screen).
void centreOnScreen(QWidget* window, const QScreen* screen);

// The rule behind centre(): the top-left corner of a window of size centred on area, moved into
// screen.
QPoint centredWithin(const QSize& size, const QRect& area, const QRect& screen);

// The shape of a frameless window whose only visible part is a panel with rounded corners: without
// a compositing manager, the translucent rest of such a window would show black.
QRegion roundedPanel(const QRect& panel, qreal radius);

} // namespace WindowPlacement
