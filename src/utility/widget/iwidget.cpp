/*
 * Turns enter, leave and double click events into signals whose connected virtual slots do nothing
 * until a subclass overrides them.
 */
#include "utility/widget/iwidget.h"

#include <QMouseEvent>

IWidget::IWidget(QWidget* parent)
    : QWidget(parent)
{
    connect(this, &IWidget::signal_mouseIn, this, &IWidget::mouseIn);
    connect(this, &IWidget::signal_mouseOut, this, &IWidget::mouseOut);
    connect(this, &IWidget::signal_mouseDoubleClick, this, &IWidget::mouseDoubleClick);
}

void IWidget::mouseIn() { }

void IWidget::mouseOut() { }

void IWidget::mouseDoubleClick() { }

void IWidget::enterEvent(QEvent* /*event*/)
{
    if (m_mouseInside)
        return;
    m_mouseInside = true;
    emit signal_mouseIn();
}

void IWidget::leaveEvent(QEvent* /*event*/)
{
    m_mouseInside = false;
    emit signal_mouseOut();
}

void IWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // buttons() is the whole set held, so a double click with the right button also down emits
    // nothing.
    if (event->buttons() == Qt::LeftButton)
        emit signal_mouseDoubleClick();
}
