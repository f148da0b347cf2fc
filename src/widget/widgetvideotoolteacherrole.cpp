/*
 * Switches the teacher's microphone and camera by two flags that each click flips. The camera flag
 * leaves as a signal for the tile to act on, while the microphone flag goes straight to the live
 * engine. The parts shown come from VideoToolButtons::compute(), with the big size fixed to false.
 */
#include "widget/widgetvideotoolteacherrole.h"

#include "live/liveengine.h"
#include "mgr/actionlog.h"
#include "mgr/zostrovamgr.h"
#include "role/buildrole.h"
#include "ui_widgetvideotoolteacherrole.h"

#include <QtDebug>

WidgetVideoToolTeacherRole::WidgetVideoToolTeacherRole(QWidget* parent)
    : WidgetVideoTool(parent)
    , ui(new Ui::WidgetVideoToolTeacherRole)
{
    ui->setupUi(this);
}

WidgetVideoToolTeacherRole::~WidgetVideoToolTeacherRole()
{
    delete ui;
}

void WidgetVideoToolTeacherRole::setToolButtons(bool visible, bool inChannel)
{
    const VideoToolButtonsState state
        = VideoToolButtons::compute(VideoToolKind::Teacher, isStudentApp() == 1, false, visible, inChannel);
    applyToolPart(ui->widget_bg, state.background);
    applyToolPart(ui->btnVideo, state.videoButton);
    applyToolEnabled(ui->btnAudio, state.audioEnabled);
}

QPushButton* WidgetVideoToolTeacherRole::audioButton() const
{
    return ui->btnAudio;
}

void WidgetVideoToolTeacherRole::setVolumeLevel(int level)
{
    ui->widget_bg->setLevel(level);
    ui->widget_bg->update();
}

void WidgetVideoToolTeacherRole::setVideoBtnChecked()
{
    // The flag must move with the button: on_btnVideo_clicked() flips m_videoOn without reading
    // the button, so after this call the next click turns the camera on.
    ui->btnVideo->setChecked(true);
    m_videoOn = false;
}

void WidgetVideoToolTeacherRole::setVideoBtnUnchecked()
{
    ui->btnVideo->setChecked(false);
    m_videoOn = true;
}

void WidgetVideoToolTeacherRole::on_btnVideo_clicked()
{
    m_videoOn = !m_videoOn;
    ActionLog::instance()->ClickInfo(QStringLiteral("click_teacher_mute_video"), clickInfo(m_videoOn));
    emit signal_setEnableVideo(m_videoOn);
}

void WidgetVideoToolTeacherRole::on_btnAudio_clicked()
{
    m_audioOn = !m_audioOn;
    qDebug() << "on_btnAudio_clicked";
    // Logged before the engine is looked up, so the click is recorded even when there is none to
    // mute.
    ActionLog::instance()->ClickInfo(QStringLiteral("click_teacher_mute_audio"), clickInfo(m_audioOn));
    LiveEngine* engine = ZoStrovaMgr::instance()->engine();
    if (!engine) {
        qWarning() << "on_btnAudio_clicked: no live engine";
        return;
    }
    engine->muteLocalAudio(!m_audioOn);
}
