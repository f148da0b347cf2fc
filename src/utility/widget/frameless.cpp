/*
 * Moves and resizes a window from the mouse events it filters off it. A left press records what
 * was hit: an edge, the drag area, or both states unset. Each move then reads that record and sets
 * a new position or geometry, and a release ends it. While no left button is held, moves and hover
 * events only choose the cursor. Press, move and cursor code share hitTest, so the cursor shown
 * and the edge grabbed follow one rule.
 */
#include "utility/widget/frameless.h"

#include <QHoverEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QtGlobal>

FrameLess::FrameLess(QWidget* target)
    : m_target(target)
{
    // Tracking and the hover attribute bring in pointer moves without a held button; without them
    // the resize cursor would not follow the pointer. The target must not be null, and as no
    // QObject parent is set, the target does not own this filter.
    m_target->setMouseTracking(true);
    // Qt hides a visible widget when its window flags change, so the target has to be shown after
    // this.
    m_target->setWindowFlags(Qt::FramelessWindowHint);
    m_target->setAttribute(Qt::WA_Hover);
    m_target->installEventFilter(this);
}

void FrameLess::setBounds(int desktopWidth, int desktopHeight, int margin)
{
    m_desktopWidth = desktopWidth;
    m_desktopHeight = desktopHeight;
    m_screenMargin = margin;
    // Dragging is unbounded until the first call; the default margin has no effect before that.
    m_keepOnScreen = true;
}

void FrameLess::setResizable(bool resizable)
{
    m_resizable = resizable;
}

QRect FrameLess::resizeRect() const
{
    return m_resizeRect;
}

bool FrameLess::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    // Presses and releases of other buttons are consumed too, though only the left one changes the
    // state.
    case QEvent::MouseButtonPress:
        mousePress(event);
        return true;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_pressed = false;
            m_dragging = false;
        }
        return true;
    case QEvent::MouseMove:
        mouseMove(event);
        return true;
    case QEvent::Leave:
        // The pointer can outrun the window during a resize, so the cursor is kept while the
        // button is down.
        if (!m_pressed)
            m_target->unsetCursor();
        return true;
    case QEvent::HoverMove:
        updateCursor(m_target->mapToGlobal(static_cast<QHoverEvent*>(event)->pos()));
        return true;
    default:
        // The window's own filter sees the rest of its events (wheel, keys, double clicks, ...).
        return static_cast<QObject*>(m_target)->eventFilter(watched, event);
    }
}

// Works relative to the frame's top left corner, and the first match wins. The ranges include both
// ends, so neighbours share a point: with a border of 5, (5, 5) is Left and not TopLeft.
int FrameLess::hitTest(const QPoint& globalPoint, const QRect& frameGeometry) const
{
    if (!m_resizable)
        return None;
    const int px = globalPoint.x() - frameGeometry.x();
    const int py = globalPoint.y() - frameGeometry.y();
    const int w = frameGeometry.width();
    const int h = frameGeometry.height();
    const int b = m_border;
    auto in = [](int v, int low, int high) { return v >= low && v <= high; };

    if (in(px, -b, b) && in(py, b, h - b))
        return Left;
    if (in(px, w - b, w) && in(py, b, h - b))
        return Right;
    if (in(px, b, w - b) && in(py, h - b, h))
        return Bottom;
    if (in(px, b, w - b) && in(py, 0, b))
        return Top;
    if (in(px, 0, b) && in(py, h - b, h))
        return BottomLeft;
    if (in(px, w - b, w) && in(py, h - b, h))
        return BottomRight;
    if (in(px, w - b, w) && in(py, 0, b))
        return TopRight;
    if (in(px, 0, b) && in(py, 0, b))
        return TopLeft;
    return None;
}

QPoint FrameLess::keptOnDesktop(
    const QPoint& topLeft, const QSize& windowSize, int desktopWidth, int desktopHeight, int margin)
{
    // Example: a 400 x 300 window on a 1920 x 1080 desktop with margin 50 may have x from -350 to
    // 1870 and y from -250 to 1030, so (-500, 2000) becomes (-350, 1030). The upper limit is
    // applied last and wins if the two cross.
    const int minX = -(windowSize.width() - margin);
    const int maxX = desktopWidth - margin;
    const int minY = -(windowSize.height() - margin);
    const int maxY = desktopHeight - margin;
    // qBound would assert on an inverted range (a window narrower than the margin).
    const int x = qMin(qMax(topLeft.x(), minX), maxX);
    const int y = qMin(qMax(topLeft.y(), minY), maxY);
    return QPoint(x, y);
}

void FrameLess::mousePress(QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    const QRect frame = m_target->frameGeometry();
    // Set anew at each left press. A release leaves the old value, which mouseMove does not read
    // while nothing is pressed.
    m_pressEdges = hitTest(mouse->globalPos(), frame);
    if (m_pressEdges != None)
        m_resizeRect = frame;
    const QRect dragArea = m_target->rect().adjusted(m_border, m_border, -m_border, -m_border);
    if (dragArea.contains(mouse->pos())) {
        m_dragging = true;
        m_pressPos = mouse->pos();
    }
}

void FrameLess::mouseMove(QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (!m_pressed) {
        updateCursor(mouse->globalPos());
        return;
    }

    if (m_dragging) {
        const QRect frame = m_target->frameGeometry();
        // The local position is measured against the window as already moved, so each delta is
        // just what is left to do. Pressed at x 50 and now at 60, the window moves by 10 and the
        // pointer is at 50 again.
        QPoint topLeft = frame.topLeft() + (mouse->pos() - m_pressPos);
        if (m_keepOnScreen)
            topLeft = keptOnDesktop(topLeft, frame.size(), m_desktopWidth, m_desktopHeight, m_screenMargin);
        m_target->move(topLeft);
    }

    if (m_pressEdges != None) {
        // Starts from the last requested rectangle, not from the real geometry, so the edges that
        // are not being pulled hold their place even where the window stopped at a size limit.
        const QRect requested = m_resizeRect;
        int left = requested.left();
        int top = requested.top();
        int right = requested.right();
        int bottom = requested.bottom();
        const QPoint global = mouse->globalPos();
        switch (m_pressEdges) {
        case Left:
            left = global.x();
            break;
        case Right:
            right = global.x();
            break;
        case Top:
            top = global.y();
            break;
        case Bottom:
            bottom = global.y();
            break;
        case TopLeft:
            top = global.y();
            left = global.x();
            break;
        case TopRight:
            top = global.y();
            right = global.x();
            break;
        case BottomLeft:
            bottom = global.y();
            left = global.x();
            break;
        case BottomRight:
            bottom = global.y();
            right = global.x();
            break;
        default:
            break;
        }
        const QRect frame = m_target->frameGeometry();
        // Falls back to the window's present left edge; otherwise setGeometry would keep the
        // minimum width from the new left and push the window along. With edges 0 to 299 and a
        // minimum of 200, pulling left to 150 asks for 150 pixels, so left returns to 0.
        if (right - left + 1 < m_target->minimumWidth())
            left = frame.left();
        else if (bottom - top + 1 < m_target->minimumHeight())
            top = frame.top();
        const QRect next(QPoint(left, top), QPoint(right, bottom));
        m_target->setGeometry(next);
        m_resizeRect = next;
    }
}

void FrameLess::updateCursor(const QPoint& globalPos)
{
    if (!m_resizable)
        return;
    if (m_target->isFullScreen() || m_target->isMaximized()) {
        if (m_cursorChanged)
            m_target->unsetCursor();
        return;
    }
    // Hover moves also arrive during a press, and the cursor of the grabbed edge must last until
    // the release.
    if (m_pressed)
        return;

    m_hoverEdges = hitTest(globalPos, m_target->frameGeometry());
    m_cursorChanged = true;
    switch (m_hoverEdges) {
    case Top:
    case Bottom:
        m_target->setCursor(Qt::SizeVerCursor);
        break;
    case Left:
    case Right:
        m_target->setCursor(Qt::SizeHorCursor);
        break;
    case TopLeft:
    case BottomRight:
        m_target->setCursor(Qt::SizeFDiagCursor);
        break;
    case TopRight:
    case BottomLeft:
        m_target->setCursor(Qt::SizeBDiagCursor);
        break;
    default:
        m_target->unsetCursor();
        m_cursorChanged = false;
        break;
    }
}
