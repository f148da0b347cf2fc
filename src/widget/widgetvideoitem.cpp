/*
 * Holds a member's tile together: m_video draws the picture beneath the labels, and m_user says
 * whose picture it is. setUserInfo has to come before showVideo, hideVideo or setupVideoView,
 * because attaching goes by m_user.uid. A derived class supplies the tool bar through setTool; the
 * record reaches the bar whichever of setTool and setUserInfo is called first.
 */
#include "widget/widgetvideoitem.h"

#include "role/buildrole.h"
#include "session/videoviewtarget.h"
#include "ui_widgetvideoitem.h"
#include "widget/widgetvideo.h"
#include "widget/widgetvideotool.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QtDebug>

namespace {
// The name label's side padding (its style sheet's "padding:1px 3px").
constexpr int kNamePadding = 3;
} // namespace

WidgetVideoItem::WidgetVideoItem(QWidget* parent)
    : IWidget(parent)
    , ui(new Ui::WidgetVideoItem)
{
    ui->setupUi(this);
    // Without this attribute a QWidget subclass does not paint the background from its style
    // sheet.
    setAttribute(Qt::WA_StyledBackground, true);
    // The picture lies under the labels and the tool bar.
    m_video = new WidgetVideo(ui->widgetBG);
    // stackUnder orders siblings only, so the render needs the same parent as videoWidget.
    m_video->stackUnder(ui->videoWidget);
    m_video->resize(ui->videoWidget->size());
    // The tile starts muted; switchSmallVideo unmutes it.
    muteVideo(true);
}

WidgetVideoItem::~WidgetVideoItem()
{
    delete ui;
}

void WidgetVideoItem::muteVideo(bool mute)
{
    qInfo() << "<Item MuteVideo> bMute:" << mute;
    m_video->muteVideo(mute);
}

void WidgetVideoItem::setUserInfo(const UserInfo& user)
{
    m_user = user;
    // When isStudentApp() is 0, a student's label carries the uid too: "Ann" with uid 12 reads
    // "Ann-12", and an empty nickname leaves just "12".
    if (isStudentApp() == 0 && user.userType == 1)
        setNickName(user.nickname.isEmpty() ? user.uid : user.nickname + QLatin1Char('-') + user.uid);
    else
        setNickName(user.nickname);
    m_video->setId(user.nickname + QLatin1Char('-') + user.uid);
    setLikeNum(user.likeNum);
    // Null until the derived class has called setTool, which then hands over the record itself.
    if (m_tool)
        m_tool->setUserInfo(user);
}

void WidgetVideoItem::setNickName(const QString& name)
{
    // A name longer than its label ends in "…" rather than being cut off; the whole name shows as
    // the tip.
    QLabel* label = ui->nickName;
    // A font set by a style sheet takes effect when the widget is polished, normally on first
    // show; measuring earlier would use the wrong font.
    label->ensurePolished();
    const QMargins margins = label->contentsMargins();
    // With a maximum width of 100 and no margins, 100 - 2 * 3 = 94 pixels are left for the text.
    const int room = label->maximumWidth() - margins.left() - margins.right() - 2 * kNamePadding;
    label->setText(label->fontMetrics().elidedText(name, Qt::ElideRight, room));
    label->setToolTip(name);
}

void WidgetVideoItem::setAlertText(const QString& text)
{
    ui->labelAlertMsg->setText(text);
}

void WidgetVideoItem::setLikeNum(int likeNum)
{
    ui->labelPraiseNum->setText(QLatin1Char('x') + QString::number(likeNum));
}

bool WidgetVideoItem::showVideo()
{
    m_video->show();
    return setupVideoView(m_video);
}

bool WidgetVideoItem::hideVideo()
{
    m_video->hide();
    return setupVideoView(nullptr);
}

bool WidgetVideoItem::setupVideoView(IZoLiveVideoView* view)
{
    return VideoViewTarget::attach(view, m_user.uid);
}

void WidgetVideoItem::setRenderFlag(bool render)
{
    m_video->setRenderFlag(render);
}

void WidgetVideoItem::mouseIn()
{
    // Only showing depends on the channel flag; mouseOut hides the buttons in either case, so none
    // stay behind if the flag changes meanwhile.
    if (m_inChannel)
        setToolButtonsVisible(true);
}

void WidgetVideoItem::mouseOut()
{
    setToolButtonsVisible(false);
}

void WidgetVideoItem::mouseDoubleClick() { }

void WidgetVideoItem::setVolume(int /*level*/) { }

void WidgetVideoItem::switchSmallVideo()
{
    qInfo("<selectSomeOne> start switchSmallVideo, this:%p", static_cast<void*>(this));
    setAlertText(QString());
    m_video->show();
    setupVideoView(m_video);
    muteVideo(false);
    qInfo("<selectSomeOne> end switchSmallVideo, this:%p", static_cast<void*>(this));
}

void WidgetVideoItem::hideTool()
{
    ui->widget_top->hide();
    setToolVisible(false);
}

void WidgetVideoItem::resizeEvent(QResizeEvent* event)
{
    IWidget::resizeEvent(event);
    // The render is in no layout, so it has to follow the tile's size by hand.
    m_video->resize(event->size());
}

void WidgetVideoItem::closeEvent(QCloseEvent* event)
{
    // From here on mouseIn no longer shows the buttons.
    m_inChannel = false;
    IWidget::closeEvent(event);
}

void WidgetVideoItem::setTool(WidgetVideoTool* tool)
{
    m_tool = tool;
    ui->layoutTool->addWidget(tool);
    tool->setUserInfo(m_user);
}
