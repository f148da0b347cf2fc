/*
 * Turns clicks on a student's tool bar into log entries and signals, and lays out the bar from
 * VideoToolButtons::compute(). The audio and drawing flags are kept here and flipped by each
 * click, independently of the buttons' checked state, so code that changes the audio button must
 * call setAudioOn() too. m_big feeds the layout, so each change to true is followed by
 * setToolButtons().
 */
#include "widget/widgetvideotoolstudentrole.h"

#include "mgr/actionlog.h"
#include "role/buildrole.h"
#include "ui_widgetvideotoolstudentrole.h"

#include <QtDebug>

WidgetVideoToolStudentRole::WidgetVideoToolStudentRole(QWidget* parent)
    : WidgetVideoTool(parent)
    , ui(new Ui::WidgetVideoToolStudentRole)
{
    ui->setupUi(this);
}

WidgetVideoToolStudentRole::~WidgetVideoToolStudentRole()
{
    delete ui;
}

void WidgetVideoToolStudentRole::setToolButtons(bool visible, bool inChannel)
{
    const VideoToolButtonsState state
        = VideoToolButtons::compute(VideoToolKind::Student, isStudentApp() == 1, m_big, visible, inChannel);
    applyToolPart(ui->widget_bg, state.background);
    applyToolPart(ui->btnDraw, state.drawButton);
    applyToolPart(ui->btnPraise, state.praiseButton);
    applyToolPart(ui->widget_spacer, state.spacer);
    applyToolEnabled(ui->btnAudio, state.audioEnabled);
}

QPushButton* WidgetVideoToolStudentRole::audioButton() const
{
    return ui->btnAudio;
}

void WidgetVideoToolStudentRole::setVolumeLevel(int level)
{
    ui->widget_bg->setLevel(level);
    ui->widget_bg->update();
}

void WidgetVideoToolStudentRole::setIsBig(bool big)
{
    m_big = big;
    setToolButtons(true, true);
}

void WidgetVideoToolStudentRole::on_btnAudio_clicked()
{
    // The flag starts as true, so the first click makes it false, logs flag:0 and emits false.
    m_audioOn = !m_audioOn;
    qDebug() << "on_btnAudio_clicked";
    ActionLog::instance()->ClickInfo(QStringLiteral("click_teacher_mute_audio"), clickInfo(m_audioOn));
    emit signal_setEnableAudio(m_audioOn);
}

void WidgetVideoToolStudentRole::on_btnDraw_clicked()
{
    m_drawOn = !m_drawOn;
    ActionLog::instance()->ClickInfo(QStringLiteral("click_teacher_mute_draw"), clickInfo(m_drawOn));
    emit signal_setEnableDraw(m_drawOn);
}

void WidgetVideoToolStudentRole::on_btnPraise_clicked()
{
    ActionLog::instance()->ClickInfo(QStringLiteral("click_praise"), QStringLiteral("{}"));
    emit signal_clickePraise();
}

void WidgetVideoToolStudentRole::on_btnZoom_clicked()
{
    // Going back to small only emits; m_big stays true until setIsBig(false) is called.
    if (m_big) {
        emit signal_switchSmallVideo();
        return;
    }
    // Emitted before m_big changes, so a directly connected slot still reads isBig() as false.
    emit signal_switchBigVideo();
    m_big = true;
    setToolButtons(true, true);
    ActionLog::instance()->ClickInfo(QStringLiteral("click_zoom"), clickInfo(true));
}
