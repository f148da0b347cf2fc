#pragma once

#include "widget/widgetvideoitem.h"

class QPushButton;
class WidgetVideoToolStudentRole;

// A student's video tile, with the praise badge and the student tool bar, whose clicks it passes on
// with the member's uid for the classroom page to act on. The user's own tile can get a camera button
// in its top bar.
class WidgetVideoItemS : public WidgetVideoItem
{
    Q_OBJECT
public:
    explicit WidgetVideoItemS(QWidget* parent = nullptr);

    // The camera button in the top bar, in place of the name (for the user's own tile).
    void addVideoButton();
    // The camera button's state without a click, so nothing reaches the engine: checked is off.
    void setVideoBtnChecked();
    void setVideoBtnUnchecked();
    void setIsBigVideo(bool big);
    // The tool bar has no select button any more; the call is only logged.
    void setEnableSelectBtn(bool enable);

    WidgetVideoToolStudentRole* studentTool() const { return m_studentTool; }
    QPushButton* videoButton() const { return m_videoButton; }

    void setVolume(int level) override;
    void setToolVisible(bool visible) override;
    void setToolButtonsVisible(bool visible) override;
    void setAudioChecked(bool checked) override;
    void setAudioEnabled(bool enabled) override;
    void switchSmallVideo() override;

signals:
    void signal_setEnableAudio(QString uid, bool enable);
    void signal_setEnableDraw(QString uid, bool enable);
    void signal_switchBigVideo(WidgetVideoItem* widget);
    void signal_switchSmallVideo(WidgetVideoItem* widget);
    void signal_clickePraise(UserInfo user);

public slots:
    void slot_setEnableAudio(bool enable);
    void slot_setEnableDraw(bool enable);
    void slot_switchBigVideo();
    void slot_switchSmallVideo();
    void slot_clickePraise();
    // The camera button's click; checked means the camera is off.
    void slot_setEnableVideo(bool bEnable);

private:
    WidgetVideoToolStudentRole* m_studentTool;
    QPushButton* m_videoButton = nullptr;
};
