/*
 * Connects the teacher tool bar to the common tile. Volume, visibility and audio state go down to
 * the tool bar, and a camera click comes back as signal_setEnableVideo, which
 * slot_setEnableVideo() turns into muting in the live engine and on the tile. The microphone click
 * does not pass through here, since the tool bar calls the engine for it directly.
 */
#include "widget/widgetvideoitemt.h"

#include "live/liveengine.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "mgr/zostrovamgr.h"
#include "ui_widgetvideoitem.h"
#include "widget/widgetvideotoolteacherrole.h"

#include <QPushButton>
#include <QtDebug>

WidgetVideoItemT::WidgetVideoItemT(QWidget* parent)
    : WidgetVideoItem(parent)
    , m_teacherTool(new WidgetVideoToolTeacherRole(this))
{
    ui->widgetPraise->hide();
    setTool(m_teacherTool);
    m_teacherTool->setToolButtons(false, m_inChannel);
    connect(m_teacherTool, &WidgetVideoToolTeacherRole::signal_setEnableVideo, this,
        &WidgetVideoItemT::slot_setEnableVideo);
    setAlertText(QStringLiteral("Loading the camera..."));
}

void WidgetVideoItemT::addZoomButton()
{
    // The object name marks the button as present, so a second call adds nothing.
    if (ui->widgetControl->findChild<QPushButton*>(QStringLiteral("zoomPushButton")))
        return;
    auto* zoom = new QPushButton(ui->widgetControl);
    zoom->setObjectName(QStringLiteral("zoomPushButton"));
    zoom->setFixedSize(34, 34);
    zoom->setFocusPolicy(Qt::NoFocus);
    zoom->setCursor(Qt::PointingHandCursor);
    zoom->setCheckable(true);
    zoom->setStyleSheet(QStringLiteral(
        "QPushButton\n{\nborder-image:url(:/image/class/icon_zoomIn.png) 0 0 0 0 repeat;\nborder:none;\n"
        "outline:none;\n}\nQPushButton:hover\n{\nborder-image:url(:/image/class/icon_zoomIn.png) 34 0 0 0 "
        "repeat;\n}\nQPushButton:pressed\n{\nborder-image:url(:/image/class/icon_zoomIn.png) 68 0 0 0 "
        "repeat;\n}\n"));
    ui->layoutTool->addWidget(zoom);
    connect(zoom, &QPushButton::clicked, this,
        [] { Singleton<SignalQueueMgr>::instance()->signalSwitchMode(0); });
}

void WidgetVideoItemT::setVolume(int level)
{
    m_teacherTool->setVolumeLevel(level);
}

void WidgetVideoItemT::setToolVisible(bool visible)
{
    m_teacherTool->setVisible(visible);
}

void WidgetVideoItemT::setToolButtonsVisible(bool visible)
{
    m_teacherTool->setToolButtons(visible, m_inChannel);
}

void WidgetVideoItemT::setAudioChecked(bool checked)
{
    // Checked means muted, so the tool bar's flag is the opposite. setChecked() emits no
    // clicked(), so the engine is not called; without the second line the next click would flip a
    // stale flag.
    m_teacherTool->audioButton()->setChecked(checked);
    m_teacherTool->setAudioOn(!checked);
}

void WidgetVideoItemT::setAudioEnabled(bool enabled)
{
    m_teacherTool->audioButton()->setEnabled(enabled);
}

void WidgetVideoItemT::slot_setEnableVideo(bool bEnable)
{
    // The number logged is the mute flag: 0 when the camera goes on, 1 when it goes off.
    qDebug() << "teacher enable video: " << 1 - int(bEnable);
    if (LiveEngine* engine = ZoStrovaMgr::instance()->engine())
        engine->muteLocalVideo(!bEnable);
    else
        qWarning() << "slot_setEnableVideo: no live engine";
    muteVideo(!bEnable);
}
