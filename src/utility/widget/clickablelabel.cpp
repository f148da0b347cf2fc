/*
 * Turns mouse events into signals, clearing the pressed state before clicked() so that a slot sees
 * the label already released.
 */
#include "utility/widget/clickablelabel.h"

ClickableLabel::ClickableLabel(QWidget* parent)
    : QLabel(parent)
{
}

void ClickableLabel::mousePressEvent(QMouseEvent* /*event*/)
{
    m_pressed = true;
    emit pressed();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* /*event*/)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (wasPressed)
        emit clicked();
}
