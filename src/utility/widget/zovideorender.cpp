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
    // A picture that fills the view covers everything beneath it, which then is not painted again
    // for every picture.
    setAttribute(Qt::WA_OpaquePaintEvent, getRenderMode() == ZoLiveRenderHidden);
    update();
}

void ZoVideoRender::clear()
{
    if (!m_frame)
        return;
    m_frame.reset();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    update();
}

QSize ZoVideoRender::getRenderSize() const
{
    return size() * devicePixelRatioF();
}

void ZoVideoRender::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!testAttribute(Qt::WA_OpaquePaintEvent)) {
        QStyleOption option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }
    if (!m_frame || width() <= 0 || height() <= 0)
        return;
    const QImage& image = m_frame->image;
    const qreal ratio = devicePixelRatioF();
    const QSizeF picture(image.size());
    QRectF target(rect());
    QRectF source(QPointF(0, 0), picture);
    if (getRenderMode() == ZoLiveRenderFit) {
        const QSizeF fitted = picture.scaled(target.size(), Qt::KeepAspectRatio);
        target = QRectF(
            QPointF(qRound((width() - fitted.width()) / 2.0), qRound((height() - fitted.height()) / 2.0)),
            fitted);
    } else {
        // The part of the picture with the view's shape, centred, from whole pixels.
        const QSizeF cut = (target.size() * ratio).scaled(picture, Qt::KeepAspectRatio);
        source = QRectF(QPointF(qRound((picture.width() - cut.width()) / 2.0),
                            qRound((picture.height() - cut.height()) / 2.0)),
            cut);
    }
    // A picture the engine made at the view's size is copied pixel for pixel; any other is scaled
    // smoothly.
    const QSizeF drawn = target.size() * ratio;
    const bool pixelForPixel
        = qAbs(source.width() - drawn.width()) < 0.01 && qAbs(source.height() - drawn.height()) < 0.01;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !pixelForPixel);
    painter.drawImage(target, image, source);
}
