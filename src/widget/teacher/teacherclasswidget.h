#pragma once

#include "mgr/message/classcontrolmsg.h"
#include "mgr/message/messageentity.h"
#include "widget/classwidget.h"

#include <QSize>
#include <cstdint>

class ContinuousClassSwitch;
class MemberVideoCapabilities;
class QPushButton;
class QTimer;
class TeachingPopups;
class TeachingVideoRoster;
class WidgetInteractionTeacher;

// The class mode page of the teacher: the class page with the teacher's board and tool strip. It
// keeps the students in step with the teacher (the page shown, the highlighted student, the screen
// sharing and the permissions taken away are sent again to a member who comes back into the
// lesson, and the page once the signalling login succeeds), offers the move to the next lesson of
// the day after ten minutes of lesson (ContinuousClassSwitch), opens the lesson plan, teaching
// video and teaching audio pop-ups from its strip (TeachingPopups) and records what each student's
// client can do for the teaching-video players it opens (MemberVideoCapabilities, their roster).
class TeacherClassWidget : public ClassWidget
{
    Q_OBJECT
public:
    explicit TeacherClassWidget(QWidget* parent = nullptr,
        std::unique_ptr<ClassTransport> transport = nullptr, const ReloginBackoff::TimerFactory& timers = {});
    ~TeacherClassWidget() override;

    void init() override;
    void cancelSelectVideo() override;
    // The operator's help page (the teacher's FAQ) in the desktop's browser.
    void goToHelpCenter() override;

    // What the lesson's teaching-video players ask about the students; the page's own.
    TeachingVideoRoster* videoRoster() const;

    ContinuousClassSwitch* classSwitch() const { return m_classSwitch; }
    TeachingPopups* teachingPopups() const { return m_popups; }
    WidgetInteractionTeacher* teacherStrip() const;

signals:
    void signal_countdown_stop();

public slots:
    void slot_onChannelUserJoined(QString uid) override;
    void slot_onChannelUserLeaved(QString uid) override;
    void slot_onImLoginSuccess(uint32_t uidParam, int fd) override;
    void slot_switchBigVideo(WidgetVideoItem* widget) override;
    void slot_switchSmallVideo(WidgetVideoItem* widget) override;
    void slot_plan_btn_clicked(QPushButton* btn);
    void slot_video_btn_clicked(QPushButton* btn);
    void slot_audio_btn_clicked(QPushButton* btn);
    void slot_desktop_btn_clicked(QPushButton* btn);
    void slot_startScreenCapture(QSize size);
    void slot_stopScreenCapture();
    void slot_ColorPalletShowed();
    void slot_ColorPalletHidden();
    void slot_show_big_video(bool isZoom);
    void slot_updateTime();
    void slot_switchClass();

protected:
    WidgetWhiteBoard* createWhiteBoard() override;
    // The switch button follows the lesson from its start, not from the next clock tick.
    void onStartClass() override;
    WidgetInteraction* createInteraction() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The board's page (0-based); 0 without a board.
    int boardPage() const;
    void showPrompt(const QString& text);

    QTimer* m_clock;
    ContinuousClassSwitch* m_classSwitch;
    MemberVideoCapabilities* m_capabilities;
    TeachingPopups* m_popups = nullptr; // made by init, with the strip and the palette
};
