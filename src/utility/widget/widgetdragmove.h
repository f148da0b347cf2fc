#pragma once

#include "utility/widget/iwidget.h"

#include <QPoint>

// An IWidget that the user drags around inside its parent with the left button. Released above the
// desktop's top, it is put back at the desktop's top edge.
class WidgetDragMove : public IWidget
{
public:
    explicit WidgetDragMove(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint m_pressOffset; // global press position minus the widget's top-left at the press
};
