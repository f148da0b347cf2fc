/*
 * Shows one member enlarged, with a video render that lies under the form's own widgets and
 * follows the size of the view. setUserInfo supplies the uid that attaching the video and muting
 * the sound rely on, so it has to come before both. setState then decides whether the picture is
 * blank or rendered. The zoom button changes nothing here but asks for another mode through the
 * signal queue.
 */
#include "widget/widgetbigvideo.h"

#include "biz/im/imtext.h"
#include "live/liveengine.h"
#include "mgr/actionlog.h"
#include "mgr/globalcurrentuser.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "mgr/zostrovamgr.h"
#include "session/videoviewtarget.h"
#include "ui_widgetbigvideo.h"
#include "widget/widgetvideo.h"

#include <QResizeEvent>
#include <QtDebug>

WidgetBigVideo::WidgetBigVideo(QWidget* parent)
    : IWidget(parent)
    , ui(new Ui::WidgetBigVideo)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground, true);
    m_video = new WidgetVideo(this);
    // A child created after the form's widgets would cover them, so the render is moved beneath.
    m_video->stackUnder(ui->videoWidget);
    m_video->resize(size());
    // Starts blank, to match the initial state 0.
    m_video->muteVideo(true);
}

WidgetBigVideo::~WidgetBigVideo()
{
    delete ui;
}

void WidgetBigVideo::setUserInfo(const UserInfo& user)
{
    m_user = user;
    m_video->setId(user.nickname + QLatin1Char('-') + user.uid);
    ui->nickName->setText(user.nickname);
    // Floored at 0, because a count of -1 would turn into 4294967295 as an unsigned number.
    slot_change_like(uint(qMax(0, user.likeNum)));
}

bool WidgetBigVideo::setupVideoView()
{
    return VideoViewTarget::attach(m_video, m_user.uid);
}

void WidgetBigVideo::setState(int state)
{
    m_state = state;
    if (state == 0) {
        m_video->muteVideo(true);
        hide();
        return;
    }
    if (state == 1) {
        m_video->setRenderFlag(true);
        resize(kWidth, kHeight);
        // Hidden by state 0, so shown again here, above its neighbours.
        show();
        raise();
    }
    // Reached for every state but 0; with a value other than 1 the size and visibility stay as
    // they were.
    m_video->muteVideo(false);
    m_video->repaint();
}

void WidgetBigVideo::on_btnAudio_clicked()
{
    qDebug() << "on_btnAudio_clicked";
    m_audioMuted = !m_audioMuted;
    // Set from the flag, so button and flag agree even when the slot is called without a click.
    ui->btnAudio->setChecked(m_audioMuted);
    LiveEngine* engine = ZoStrovaMgr::instance()->engine();
    if (!engine) {
        qWarning() << "on_btnAudio_clicked: no live engine";
        return;
    }
    // The uid decides what is muted: the own microphone for the signed-in user, the received sound
    // for another member, nothing for a uid that is no number.
    const VideoViewTarget target
        = VideoViewTarget::of(m_user.uid, Singleton<GlobalCurrentUser>::instance()->getUserId());
    switch (target.kind) {
    case VideoViewTarget::Local:
        engine->muteLocalAudio(m_audioMuted);
        break;
    case VideoViewTarget::Remote:
        engine->muteRemoteAudio(target.uid, m_audioMuted);
        break;
    case VideoViewTarget::None:
        qCritical().noquote() << "on_btnAudio_clicked: the member's uid is not a user number:"
                              << ImText::cut(m_user.uid);
        break;
    }
}

void WidgetBigVideo::on_btnZoom_clicked()
{
    ActionLog::instance()->ClickInfo(
        QStringLiteral("click_big_zoom"), QStringLiteral("{uid:%1,flag:%2}").arg(m_user.uid).arg(0));
    // The 0 is WidgetClassMode::ClassMode.
    Singleton<SignalQueueMgr>::instance()->signalSwitchMode(0);
}

void WidgetBigVideo::slot_change_like(uint likeNum)
{
    ui->labelPraiseNum->setText(QLatin1Char('x') + QString::number(likeNum));
}

void WidgetBigVideo::resizeEvent(QResizeEvent* event)
{
    IWidget::resizeEvent(event);
    m_video->resize(event->size());
}
