#pragma once

#include "widget/widgetvideoitem.h"

class WidgetVideoToolTeacherRole;

// The teacher's video tile, with the teacher tool bar; its camera button mutes or unmutes the user's
// own camera. The full-video mode adds a zoom button that returns to the class mode.
class WidgetVideoItemT : public WidgetVideoItem
{
    Q_OBJECT
public:
    explicit WidgetVideoItemT(QWidget* parent = nullptr);

    void addZoomButton();

    WidgetVideoToolTeacherRole* teacherTool() const { return m_teacherTool; }

    void setVolume(int level) override;
    void setToolVisible(bool visible) override;
    void setToolButtonsVisible(bool visible) override;
    void setAudioChecked(bool checked) override;
    void setAudioEnabled(bool enabled) override;

public slots:
    // From the tool bar: the new camera flag (true: on).
    void slot_setEnableVideo(bool bEnable);

private:
    WidgetVideoToolTeacherRole* m_teacherTool;
};
