#pragma once

#include <QWidget>

// The base of the mouse-aware child widgets (video tiles, the whiteboard, ...): the cursor entering
// and leaving the widget and a left double click become signals, each connected to a virtual slot
// of the widget itself that subclasses override.
class IWidget : public QWidget
{
    Q_OBJECT
public:
    explicit IWidget(QWidget* parent = nullptr);

    bool isMouseInside() const { return m_mouseInside; }

signals:
    void signal_mouseIn();
    void signal_mouseOut();
    void signal_mouseDoubleClick();

public slots:
    virtual void mouseIn();
    virtual void mouseOut();
    virtual void mouseDoubleClick();

protected:
    // One signal_mouseIn() per stay: a second enter without a leave in between emits nothing.
    void enterEvent(QEvent* event) override;
    // signal_mouseOut() at every leave.
    void leaveEvent(QEvent* event) override;
    // signal_mouseDoubleClick() when exactly the left button is held; the event goes no further.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool m_mouseInside = false;
};
