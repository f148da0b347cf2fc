#pragma once

#include "live/izolivevideoview.h"

#include <QWidget>

// A widget the live engine renders one member's picture into. It fills itself with the picture
// (cutting off what overflows) over its style sheet's background, which shows while there is no
// picture. Muted, it shows the background and drops the pictures; with the render flag off it keeps
// the last picture and drops new ones.
class ZoVideoRender : public QWidget, public IZoLiveVideoView
{
    Q_OBJECT
public:
    explicit ZoVideoRender(QWidget* parent = nullptr);
    ~ZoVideoRender() override;

    void muteVideo(bool mute);
    bool isVideoMuted() const { return m_muted; }
    void setRenderFlag(bool render) { m_renderFlag = render; }
    bool renderFlag() const { return m_renderFlag; }

    bool hasFrame() const { return m_frame != nullptr; }
    // The size of the picture shown; invalid without one.
    QSize frameSize() const { return m_frame ? m_frame->image.size() : QSize(); }
    // Pictures taken since the render was made.
    int frameCount() const { return m_frameCount; }

    // IZoLiveVideoView
    ZoLiveRenderMode getRenderMode() const override;
    void onFrame(const ZoLiveVideoFramePtr& frame) override;
    void clear() override;
    // The size the picture is drawn at, in device pixels: the engine makes pictures at it.
    QSize getRenderSize() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ZoLiveVideoFramePtr m_frame;
    bool m_muted = false;
    bool m_renderFlag = true;
    int m_frameCount = 0;
};
