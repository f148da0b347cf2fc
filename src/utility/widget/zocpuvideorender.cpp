/*
 * Returns fit mode, which makes the inherited paintEvent scale the whole picture instead of
 * cropping it.
 */
#include "utility/widget/zocpuvideorender.h"

ZoCpuVideoRender::ZoCpuVideoRender(QWidget* parent)
    : ZoVideoRender(parent)
{
}

ZoLiveRenderMode ZoCpuVideoRender::getRenderMode() const
{
    return ZoLiveRenderFit;
}
