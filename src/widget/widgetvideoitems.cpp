/*
 * Joins a student's tile to its tool bar. Clicks arrive as signals of m_studentTool, and the slots
 * add the member's uid, the record or the tile itself before passing them on, so that the receiver
 * knows which tile was used. Calls from outside run the other way, from the tile down to the tool.
 * The video button is separate from the tool bar: addVideoButton makes it on demand, and the
 * methods that check or uncheck it do nothing without it.
 */
#include "widget/widgetvideoitems.h"

#include "live/liveengine.h"
#include "mgr/actionlog.h"
#include "mgr/zostrovamgr.h"
#include "ui_widgetvideoitem.h"
#include "utility/translatelanguage.h"
#include "widget/widgetvideotoolstudentrole.h"

#include <QPushButton>
#include <QtDebug>

namespace {
// A vertical sprite of 34-pixel frames: normal, hover, pressed, checked, checked and hovered,
// checked and pressed.
QString checkableSpriteStyle(const QString& image)
{
    QString style;
    // Each offset is the frame's position times 34: the checked frame is the fourth, so 3 * 34 =
    // 102.
    const struct
    {
        const char* state;
        int offset;
    } frames[] = {{"", 0}, {":hover", 34}, {":pressed", 68}, {":checked", 102}, {":checked:hover", 136},
        {":checked:pressed", 170}};
    for (const auto& frame : frames) {
        // The offset becomes the top slice of the border image, so ":checked" gets "102 0 0 0" and
        // passes over the three frames above. The border and outline lines go only into the rule
        // without a state, which applies in the other states too.
        style += QStringLiteral("QPushButton%1\n{\nborder-image:url(%2) %3 0 0 0 repeat;\n%4}\n")
                     .arg(QLatin1String(frame.state), image)
                     .arg(frame.offset)
                     .arg(frame.offset == 0 ? QStringLiteral("border:none;\noutline:none;\n") : QString());
    }
    return style;
}
} // namespace

WidgetVideoItemS::WidgetVideoItemS(QWidget* parent)
    : WidgetVideoItem(parent)
    , m_studentTool(new WidgetVideoToolStudentRole(this))
{
    ui->widgetPraise->show();
    setTool(m_studentTool);
    // Starts with the buttons off; mouseIn turns them on once the member is in the channel.
    m_studentTool->setToolButtons(false, m_inChannel);
    connect(m_studentTool, &WidgetVideoToolStudentRole::signal_switchBigVideo, this,
        &WidgetVideoItemS::slot_switchBigVideo);
    connect(m_studentTool, &WidgetVideoToolStudentRole::signal_switchSmallVideo, this,
        &WidgetVideoItemS::slot_switchSmallVideo);
    connect(m_studentTool, &WidgetVideoToolStudentRole::signal_setEnableAudio, this,
        &WidgetVideoItemS::slot_setEnableAudio);
    connect(m_studentTool, &WidgetVideoToolStudentRole::signal_setEnableDraw, this,
        &WidgetVideoItemS::slot_setEnableDraw);
    connect(m_studentTool, &WidgetVideoToolStudentRole::signal_clickePraise, this,
        &WidgetVideoItemS::slot_clickePraise);
    // Stays until another setAlertText call replaces it or switchSmallVideo clears it.
    setAlertText(Translatelanguage::instance()->getText(QStringLiteral("notcomingyet")));
}

void WidgetVideoItemS::addVideoButton()
{
    // A repeated call must not add a second button and connection.
    if (m_videoButton)
        return;
    // removeWidget only takes the label out of the layout and leaves it visible, hence the hide().
    // The label still exists, so setNickName keeps working.
    ui->layoutTop->removeWidget(ui->nickName);
    ui->nickName->hide();
    m_videoButton = new QPushButton(ui->widget_top);
    m_videoButton->setObjectName(QStringLiteral("closePushButton"));
    m_videoButton->setFixedSize(34, 34);
    m_videoButton->setFocusPolicy(Qt::NoFocus);
    m_videoButton->setCursor(Qt::PointingHandCursor);
    m_videoButton->setCheckable(true);
    m_videoButton->setStyleSheet(checkableSpriteStyle(QStringLiteral(":/image/class/icon_video.png")));
    ui->layoutTop->addWidget(m_videoButton);
    // clicked, unlike toggled, is not emitted by setChecked, so setVideoBtnChecked and
    // setVideoBtnUnchecked change the button's look without running slot_setEnableVideo.
    connect(m_videoButton, &QPushButton::clicked, this, &WidgetVideoItemS::slot_setEnableVideo);
}

void WidgetVideoItemS::setVideoBtnChecked()
{
    if (m_videoButton)
        m_videoButton->setChecked(true);
}

void WidgetVideoItemS::setVideoBtnUnchecked()
{
    if (m_videoButton)
        m_videoButton->setChecked(false);
}

void WidgetVideoItemS::setIsBigVideo(bool big)
{
    m_studentTool->setIsBig(big);
}

void WidgetVideoItemS::setEnableSelectBtn(bool enable)
{
    qInfo("<selectSomeOne> pTool:%p, enable:%d", static_cast<void*>(m_studentTool), enable);
}

void WidgetVideoItemS::setVolume(int level)
{
    m_studentTool->setVolumeLevel(level);
}

void WidgetVideoItemS::setToolVisible(bool visible)
{
    m_studentTool->setVisible(visible);
}

void WidgetVideoItemS::setToolButtonsVisible(bool visible)
{
    m_studentTool->setToolButtons(visible, m_inChannel);
}

void WidgetVideoItemS::setAudioChecked(bool checked)
{
    m_studentTool->audioButton()->setChecked(checked);
    // Checked means the audio is off, so the tool is given the opposite value: checked true
    // becomes setAudioOn(false).
    m_studentTool->setAudioOn(!checked);
}

void WidgetVideoItemS::setAudioEnabled(bool enabled)
{
    m_studentTool->audioButton()->setEnabled(enabled);
}

void WidgetVideoItemS::switchSmallVideo()
{
    WidgetVideoItem::switchSmallVideo();
    // The base class restores the picture but knows nothing of the tool's big state, which is
    // reset here.
    m_studentTool->setIsBig(false);
}

void WidgetVideoItemS::slot_setEnableAudio(bool enable)
{
    emit signal_setEnableAudio(m_user.uid, enable);
}

void WidgetVideoItemS::slot_setEnableDraw(bool enable)
{
    emit signal_setEnableDraw(m_user.uid, enable);
}

void WidgetVideoItemS::slot_switchBigVideo()
{
    // Paints at once instead of on a later pass of the event loop, so the tile is up to date
    // before the receivers of the signal start their work.
    repaint();
    ActionLog::instance()->ClickInfo(
        QStringLiteral("click_select_person"), QStringLiteral("{uid:%1}").arg(m_user.uid));
    emit signal_switchBigVideo(this);
}

void WidgetVideoItemS::slot_switchSmallVideo()
{
    // The tile restores itself before the signal goes out, so receivers find it already back to
    // small. Calling switchSmallVideo directly does the same without this signal.
    switchSmallVideo();
    emit signal_switchSmallVideo(this);
}

void WidgetVideoItemS::slot_clickePraise()
{
    emit signal_clickePraise(m_user);
}

void WidgetVideoItemS::slot_setEnableVideo(bool bEnable)
{
    // bEnable is the button's checked state and is passed on as mute: checked (true) turns the own
    // video off, and the log shows 1 - 1 = 0.
    qDebug() << "enable video: " << 1 - int(bEnable);
    if (LiveEngine* engine = ZoStrovaMgr::instance()->engine())
        engine->muteLocalVideo(bEnable);
    else
        qWarning() << "slot_setEnableVideo: no live engine";
    // Runs without an engine too, so the tile's render follows the button in either case.
    muteVideo(bEnable);
}
