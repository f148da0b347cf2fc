#pragma once

#include "utility/widget/zovideorender.h"

// The device preview: the whole camera picture, with bars where its shape differs from the
// widget's.
class ZoCpuVideoRender : public ZoVideoRender
{
    Q_OBJECT
public:
    explicit ZoCpuVideoRender(QWidget* parent = nullptr);

    ZoLiveRenderMode getRenderMode() const override;
};
