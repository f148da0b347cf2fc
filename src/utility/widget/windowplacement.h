#pragma once

#include <QPoint>
#include <QRegion>

class QRect;
class QWidget;

// Where a dialog goes that states no position of its own: in the middle of the window it opens
// over. Under a reparenting window manager the toolkit may not know yet where a window that placed
// itself on show really stands (it reads as the screen's origin); the dialog then goes to the
// middle of that window's screen, which is where the lobby and login windows place themselves.
namespace WindowPlacement {
QPoint centredOver(const QWidget* dialog, const QWidget* over);

// The shape of a frameless window whose only visible part is a panel with rounded corners: without
// a compositing manager, the translucent rest of such a window would show black.
QRegion roundedPanel(const QRect& panel, qreal radius);
} // namespace WindowPlacement
