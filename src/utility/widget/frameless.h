#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

class QWidget;

// Makes a frameless window movable and resizable: a left press away from the edges drags the
// window, a press on one of its four edges or corners (a band of `border` pixels) resizes it, and
// hovering over an edge shows the matching resize cursor. While it is dragged, at least `margin`
// pixels of the window stay on the desktop horizontally and vertically. The filter sets the window
// flags of its target to exactly the frameless hint and installs itself on it; it consumes the
// target's mouse press, release and move, leave and hover-move events, and hands every other
// event to the target's own eventFilter.
class FrameLess : public QObject
{
public:
    enum Edge
    {
        None = 0,
        Left = 1,
        Top = 2,
        Right = 4,
        Bottom = 8,
        TopLeft = 16,
        TopRight = 32,
        BottomLeft = 64,
        BottomRight = 128,
    };

    explicit FrameLess(QWidget* target);

    // Keeps `margin` pixels of the window on a desktop of width x height while it is dragged.
    void setBounds(int desktopWidth, int desktopHeight, int margin);
    void setResizable(bool resizable);
    bool isResizable() const { return m_resizable; }

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The one edge (or 0) under globalPoint for a window of frameGeometry; always 0 when resizing
    // is off.
    int hitTest(const QPoint& globalPoint, const QRect& frameGeometry) const;
    // Where a window of the given size may be dragged to: topLeft clamped so that `margin` pixels
    // of it stay on a desktop of desktopWidth x desktopHeight whose origin is (0, 0).
    static QPoint keptOnDesktop(
        const QPoint& topLeft, const QSize& windowSize, int desktopWidth, int desktopHeight, int margin);

    // The requested resize rectangle of the running resize (kept even where the window stops at its
    // minimum or maximum size).
    QRect resizeRect() const;

private:
    void mousePress(QEvent* event);
    void mouseMove(QEvent* event);
    void updateCursor(const QPoint& globalPos);

    QWidget* m_target;
    QRect m_resizeRect; // the rectangle the running resize asks for
    bool m_cursorChanged = false;
    bool m_pressed = false;
    int m_pressEdges = None;
    int m_hoverEdges = None;
    int m_border = 5;
    QPoint m_pressPos;
    bool m_dragging = false;
    bool m_resizable = true;
    bool m_keepOnScreen = false;
    int m_desktopWidth = 0;
    int m_desktopHeight = 0;
    int m_screenMargin = 50;
};
