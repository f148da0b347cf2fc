#pragma once

#include <QFrame>

class FrameLess;

// The base of every top-level window and dialog of the client: a QFrame without the system frame
// that the user moves by dragging inside it and resizes by its edges (FrameLess), with the window
// icon of the build role. Its flags are exactly the frameless hint; a window that needs other flags
// (tool window, dialog, stay on top) sets them after this constructor. The window's own mouse
// press, release, move and leave events are taken by the frameless filter, so a window class gets
// mouse input through its child widgets; the window's other events still reach its eventFilter.
class BaseMainWidget : public QFrame
{
    Q_OBJECT
public:
    explicit BaseMainWidget(QWidget* parent = nullptr);
    ~BaseMainWidget() override;

    // Turns resizing by the edges on or off; dragging stays.
    void setResizable(bool resizable);
    FrameLess* frameLess() const { return m_frameLess; }

signals:
    void signal_close();

protected:
    // Emits signal_close(); the window closes. A subclass that lets the window close calls this.
    void closeEvent(QCloseEvent* event) override;

private:
    FrameLess* m_frameLess;
};
