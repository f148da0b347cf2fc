#pragma once

#include "utility/widget/zovideorender.h"

#include <QString>

// The render surface of a video tile and of the big video: the live engine draws one member's
// picture into it, over a half-transparent black ground.
class WidgetVideo : public ZoVideoRender
{
    Q_OBJECT
public:
    explicit WidgetVideo(QWidget* parent = nullptr);

    // "nickname-uid" of the member shown, for the log.
    void setId(const QString& id);
    QString id() const { return m_id; }

private:
    QString m_id;
};
