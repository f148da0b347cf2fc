#pragma once

#include <QObject>
#include <QPoint>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// The frame of the program's own dialogs, for a top-level widget that a form or the toolkit built:
// no system frame, a header strip with the window's title and a close button, a one-pixel border
// around the whole, moved by dragging its header. The window's contents go below the header (its
// contents margins make room). Each time the window is shown it goes to the middle of the window
// it belongs to (its parent's window, else the screen) once it has its size; after the user has
// dragged it, it stays where it was put. A dialog keeps its parent, so the window manager keeps it
// above that window (transient) and its modality holds.
class DialogFrame : public QObject
{
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 36;
    static constexpr int kBorder = 1;

    // Frames window and returns the frame, which the window owns; a framed window keeps its frame.
    static DialogFrame* install(QWidget* window);
    // The frame of window, or null.
    static DialogFrame* of(const QWidget* window);

    QLabel* titleLabel() const { return m_title; }
    QPushButton* closeButton() const { return m_close; }
    QWidget* header() const { return m_header; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DialogFrame(QWidget* window);
    void arrange();
    void place();

    QWidget* m_window;
    QFrame* m_border;
    QWidget* m_header;
    QLabel* m_title;
    QPushButton* m_close;
    QPoint m_dragOffset;
    bool m_dragging = false;
    bool m_userMoved = false;
};
