/*
 * Drags the widget by remembering where it was gripped and subtracting that offset from each later
 * cursor position.
 */
#include "utility/widget/widgetdragmove.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

WidgetDragMove::WidgetDragMove(QWidget* parent)
    : IWidget(parent)
{
}

void WidgetDragMove::mousePressEvent(QMouseEvent* event)
{
    // Global and parent coordinates may mix here, as the difference cancels out: pressed at 500
    // with the widget at 20, the offset is 480, and a cursor at 510 moves it to 30.
    if (event->button() == Qt::LeftButton)
        m_pressOffset = event->globalPos() - frameGeometry().topLeft();
    event->accept();
}

void WidgetDragMove::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPos() - m_pressOffset);
}

void WidgetDragMove::mouseReleaseEvent(QMouseEvent* /*event*/)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int desktopTop = screen ? screen->virtualGeometry().y() : 0;
    if (y() < desktopTop)
        move(x(), desktopTop);
}
