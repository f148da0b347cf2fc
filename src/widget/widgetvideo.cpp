/*
 * Gives the video surface its half-transparent black ground and logs each id it is given.
 */
#include "widget/widgetvideo.h"

#include <QtDebug>

WidgetVideo::WidgetVideo(QWidget* parent)
    : ZoVideoRender(parent)
{
    setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0,0.5);"));
}

void WidgetVideo::setId(const QString& id)
{
    qInfo("myvideo:%p setId:%s", static_cast<void*>(this), qUtf8Printable(id));
    m_id = id;
}
