#include "utility/widget/zovideorender.h"

#include <QPainter>
#include <QStyleOption>

ZoVideoRender::ZoVideoRender(QWidget* parent)
    : QWidget(parent)
{
    // The style sheet's background is painted under the picture.
    setAttribute(Qt::WA_StyledBackground, true);
}

ZoVideoRender::~ZoVideoRender() = default;

void ZoVideoRender::muteVideo(bool mute)
{
    m_muted = mute;
    if (mute)
        clear();
}

ZoLiveRenderMode ZoVideoRender::getRenderMode() const
{
    return ZoLiveRenderHidden;
}

void ZoVideoRender::onFrame(const ZoLiveVideoFramePtr& frame)
{
    if (m_muted || !m_renderFlag || !frame || frame->image.isNull())
        return;
    m_frame = frame;
    ++m_frameCount;
    update();
}

void ZoVideoRender::clear()
{
    if (!m_frame)
        return;
    m_frame.reset();
    update();
}

QSize ZoVideoRender::getRenderSize() const
{
    return size();
}

void ZoVideoRender::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    if (!m_frame || width() <= 0 || height() <= 0)
        return;
    const QImage& image = m_frame->image;
    const QSizeF picture(image.size());
    QRectF target(rect());
    QRectF source(QPointF(0, 0), picture);
    if (getRenderMode() == ZoLiveRenderFit) {
        const QSizeF fitted = picture.scaled(target.size(), Qt::KeepAspectRatio);
        target
            = QRectF(QPointF((width() - fitted.width()) / 2.0, (height() - fitted.height()) / 2.0), fitted);
    } else {
        // The part of the picture with the view's shape, centred.
        const QSizeF cut = target.size().scaled(picture, Qt::KeepAspectRatio);
        source = QRectF(
            QPointF((picture.width() - cut.width()) / 2.0, (picture.height() - cut.height()) / 2.0), cut);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image, source);
}
