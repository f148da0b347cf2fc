/*
 * Extends the class page with what only the teacher does, mostly by letting the base class act and
 * then telling the students through TeacherClassMessages. The constructor makes the parts that
 * need no interface; init lets the base class prepare the page and then builds the pop-ups and
 * connects palette and board. Slots can run before that, so they test the strip, the board and
 * m_popups for null. A one-second clock keeps the switch button in step with
 * ContinuousClassSwitch, and the screen-sharing flag is kept so that a member who joins later can
 * be told of it.
 */
#include "widget/teacher/teacherclasswidget.h"

#include "mgr/actionlog.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "session/teacher/continuousclassswitch.h"
#include "session/teacher/membervideocapabilities.h"
#include "session/teacher/teacherclassmessages.h"
#include "utility/translatelanguage.h"
#include "utility/userlist.h"
#include "utility/widget/promptmessagewidget.h"
#include "utility/widget/widgettitlebar.h"
#include "widget/teacher/teacheraudiolistwidget.h"
#include "widget/teacher/teacherteachingplanwidget.h"
#include "widget/teacher/teachervideolistwidget.h"
#include "widget/teacher/teachingpopups.h"
#include "widget/teacher/widgetinteractionteacher.h"
#include "widget/teacher/widgetwhiteboardteacher.h"
#include "widget/widgetcolorpallet.h"
#include "widget/widgetvideoitem.h"
#include "widget/widgetvideoitemlist.h"

#include <QDesktopServices>
#include <QResizeEvent>
#include <QTimer>
#include <QUrl>
#include <QtDebug>

namespace {
constexpr int kPromptSeconds = 2;
constexpr int kClockIntervalMs = 1000;

// Gives a pointer as hexadecimal digits for the log lines; a null pointer gives "0".
QString address(const void* pointer)
{
    return QString::number(reinterpret_cast<quintptr>(pointer), 16);
}
} // namespace

// The capabilities get a function instead of a class id, so the id is read when it is wanted and
// not fixed at construction. The clock starts here too, before init has run, which slot_updateTime
// allows for by returning when there is no strip.
TeacherClassWidget::TeacherClassWidget(
    QWidget* parent, std::unique_ptr<ClassTransport> transport, const ReloginBackoff::TimerFactory& timers)
    : ClassWidget(parent, std::move(transport), timers)
    , m_clock(new QTimer(this))
    , m_classSwitch(new ContinuousClassSwitch(this))
    , m_capabilities(new MemberVideoCapabilities([this] { return getClassId(); }, this))
{
    connect(m_clock, &QTimer::timeout, this, &TeacherClassWidget::slot_updateTime);
    m_clock->start(kClockIntervalMs);
    connect(m_classSwitch, &ContinuousClassSwitch::signal_prompt, this, &TeacherClassWidget::showPrompt);
    // The strip is looked up when the signal arrives, not captured here, where it may not exist
    // yet.
    connect(m_classSwitch, &ContinuousClassSwitch::signal_hideSwitchBtn, this, [this] {
        if (WidgetInteractionTeacher* strip = teacherStrip())
            strip->hideSwitchBtn();
    });
    connect(m_classSwitch, &ContinuousClassSwitch::signal_showSwitchBtn, this, [this] {
        if (WidgetInteractionTeacher* strip = teacherStrip())
            strip->showSwitchBtn();
    });
}

TeacherClassWidget::~TeacherClassWidget() = default;

void TeacherClassWidget::init()
{
    // Comes first because the strip, the palette and the board are fetched from the base class
    // right after it.
    ClassWidget::init();
    WidgetColorPallet* palette = getColorPallet();
    // The function makes a pop-up when TeachingPopups asks for one and reads the class info at
    // that moment, so the pop-up gets the lesson's data as it is then. A kind other than Video and
    // Audio ends in the lesson plan.
    m_popups = new TeachingPopups(
        this, teacherStrip(), palette,
        [this](TeachingPopups::Kind kind, QWidget* parent) -> BaseMainWidget* {
            const ClassInfoEntity info = classInfo();
            if (kind == TeachingPopups::Video) {
                auto* videos = new TeacherVideoListWidget(parent);
                videos->setRoster(m_capabilities);
                videos->setData(info, info.material.videos.toVector());
                return videos;
            }
            if (kind == TeachingPopups::Audio) {
                auto* audio = new TeacherAudioListWidget(parent);
                audio->setData(info.material.mid, info.material.voice, info.material.voice_name);
                return audio;
            }
            auto* plan = new TeacherTeachingPlanWidget(parent);
            plan->setPlanUrl(info.material.tch_mainurl);
            return plan;
        },
        this);
    if (palette) {
        connect(palette, &WidgetColorPallet::signal_ColorPalletShowed, this,
            &TeacherClassWidget::slot_ColorPalletShowed);
        connect(palette, &WidgetColorPallet::signal_ColorPalletHidden, this,
            &TeacherClassWidget::slot_ColorPalletHidden);
    }
    m_capabilities->listen();
    if (WidgetWhiteBoard* board = getWhiteBoard())
        connect(this, &TeacherClassWidget::signal_countdown_stop, board,
            &WidgetWhiteBoard::slot_StudentLeaveCountDownStop);
    // Sets the switch button at once; otherwise it would keep its first state until the next clock
    // tick.
    slot_updateTime();
}

WidgetWhiteBoard* TeacherClassWidget::createWhiteBoard()
{
    return new WidgetWhiteBoardTeacher(this);
}

WidgetInteraction* TeacherClassWidget::createInteraction()
{
    return new WidgetInteractionTeacher(this);
}

WidgetInteractionTeacher* TeacherClassWidget::teacherStrip() const
{
    // The cast gives null without a strip and also for a strip of another type, so one null test
    // is enough for callers.
    return qobject_cast<WidgetInteractionTeacher*>(getInteraction());
}

int TeacherClassWidget::boardPage() const
{
    const WidgetWhiteBoard* board = getWhiteBoard();
    return board ? board->currentPage() : 0;
}

void TeacherClassWidget::showPrompt(const QString& text)
{
    promptMessageWidget::showPrompt(text, nullptr, kPromptSeconds, false);
}

void TeacherClassWidget::resizeEvent(QResizeEvent* event)
{
    // The base class handles the new size first, and the open pop-ups are placed afterwards. The
    // null test covers resize events that arrive before init.
    ClassWidget::resizeEvent(event);
    if (m_popups)
        m_popups->placeOpenPopups();
}

// ---- members coming and going ----

void TeacherClassWidget::slot_onChannelUserJoined(QString uid)
{
    // The base class takes in the join before the tile is looked up, since the test below depends
    // on the tile's channel state.
    ClassWidget::slot_onChannelUserJoined(uid);
    WidgetVideoItem* tile = getVideoList()->getWidgetByUid(uid);
    if (!tile || !tile->getIsInChannel())
        return;
    // boardPage counts from 0 and the page number given to the board counts from 1, while
    // resendToJoinedMember takes the 0-based value. On the third page, page is 2: the board sends
    // 3 and the resend gets 2.
    const int page = boardPage();
    WidgetWhiteBoard* board = getWhiteBoard();
    if (board)
        board->sendTurnToPage(page + 1);
    TeacherClassMessages::resendToJoinedMember(lesson(), page, isInSharingDesktop());
}

void TeacherClassWidget::slot_onImLoginSuccess(uint32_t uidParam, int fd)
{
    ClassWidget::slot_onImLoginSuccess(uidParam, fd);
    if (!isInClass())
        return; // a late login after the lesson was left tells nobody anything
    // The message counts pages from 1. Without a board boardPage gives 0, so page 1 is sent.
    TeacherClassMessages::sendPage(lesson(), boardPage() + 1);
}

void TeacherClassWidget::slot_onChannelUserLeaved(QString uid)
{
    ClassWidget::slot_onChannelUserLeaved(uid);
    // init connects this to the board's countdown slot. It is emitted for whichever uid left,
    // without a look at who it was.
    emit signal_countdown_stop();
}

// ---- selecting a student ----

void TeacherClassWidget::slot_switchBigVideo(WidgetVideoItem* widget)
{
    // While a video plays the selection is refused before the base class sees it, so neither the
    // page nor the students change; the teacher gets a prompt for two seconds.
    if (isVideoPlaying()) {
        qWarning().noquote() << QStringLiteral("is playing video, can not select some one. inPlayingVideo:%1")
                                    .arg(isVideoPlaying() ? 1 : 0);
        promptMessageWidget::showPrompt(
            Translatelanguage::instance()->getText(QStringLiteral("isPlayingVideo")), this, kPromptSeconds,
            false);
        return;
    }
    // The base class decides whether the tile becomes the selected one; lastClickedTile is read
    // afterwards to learn its decision.
    ClassWidget::slot_switchBigVideo(widget);
    // The students follow only a selection the page made (not an absent member's or the teacher's).
    if (widget && lastClickedTile() == widget)
        TeacherClassMessages::sendHighlight(lesson(), widget->getUserInfo().uid, true);
}

void TeacherClassWidget::slot_switchSmallVideo(WidgetVideoItem* widget)
{
    // Runs for a null tile as well; only the message needs a tile, because it carries the uid.
    hideSelectVideo(widget);
    if (widget)
        TeacherClassMessages::sendHighlight(lesson(), widget->getUserInfo().uid, false);
}

void TeacherClassWidget::cancelSelectVideo()
{
    WidgetVideoItem* last = lastClickedTile();
    qInfo().noquote() << QStringLiteral(
        "<selectSomeOne> start Teacher cancelSelectVideo, lastClickedVideoItem:%1")
                             .arg(address(last));
    if (!last)
        return;
    // Sent while the selection still stands, with the uid of the tile read at the start. The tile
    // is read anew for the closing log line, which thus shows what the base class left behind.
    TeacherClassMessages::sendHighlight(lesson(), last->getUserInfo().uid, false);
    ClassWidget::cancelSelectVideo();
    qInfo().noquote() << QStringLiteral(
        "<selectSomeOne> end Teacher cancelSelectVideo, lastClickedVideoItem:%1")
                             .arg(address(lastClickedTile()));
}

// ---- the switch to the next lesson ----

void TeacherClassWidget::slot_updateTime()
{
    WidgetInteractionTeacher* strip = teacherStrip();
    if (!strip)
        return;
    // Sets the button one way or the other on every call and keeps no state, so calling it from
    // init, from the lesson's start and from each tick does no harm.
    if (ContinuousClassSwitch::isOfferedNow())
        strip->showSwitchBtn();
    else
        strip->hideSwitchBtn();
}

void TeacherClassWidget::onStartClass()
{
    slot_updateTime();
}

void TeacherClassWidget::slot_switchClass()
{
    // The student of a one-to-one lesson: the member beside the teacher.
    const UserList* members = lesson() ? lesson()->members() : nullptr;
    // With two members, 1 minus the teacher's index is the other one: teacher at 0 gives 1,
    // teacher at 1 gives 0. Without a member list a default UserInfo stands in for the student.
    const UserInfo student = members ? members->getUserInfoByIdx(1 - members->getTeacherIdx()) : UserInfo();
    m_classSwitch->press(getClassId(), classIdList(), student.isInChannel);
}

// ---- teaching pop-ups ----

void TeacherClassWidget::slot_plan_btn_clicked(QPushButton* btn)
{
    // m_popups is null until init has made it; a press before that does nothing. The video and
    // audio buttons follow the same rule.
    if (m_popups)
        m_popups->toggle(TeachingPopups::Plan, btn);
}

void TeacherClassWidget::slot_video_btn_clicked(QPushButton* btn)
{
    if (m_popups)
        m_popups->toggle(TeachingPopups::Video, btn);
}

void TeacherClassWidget::slot_audio_btn_clicked(QPushButton* btn)
{
    if (m_popups)
        m_popups->toggle(TeachingPopups::Audio, btn);
}

void TeacherClassWidget::slot_desktop_btn_clicked(QPushButton* btn)
{
    Q_UNUSED(btn) // the strip has no screen-sharing button
}

void TeacherClassWidget::slot_ColorPalletShowed()
{
    qInfo("slot_ColorPalletShowed");
    // Open pop-ups are placed again both when the palette appears and when it goes, because
    // TeachingPopups was given the palette to work with.
    if (m_popups)
        m_popups->placeOpenPopups();
}

void TeacherClassWidget::slot_ColorPalletHidden()
{
    qInfo("slot_ColorPalletHidden");
    if (m_popups)
        m_popups->placeOpenPopups();
}

// ---- screen sharing ----

void TeacherClassWidget::slot_startScreenCapture(QSize size)
{
    qInfo("slot_startScreenCapture size(%d, %d)", size.width(), size.height());
    // Set first, and kept until the capture stops: slot_onChannelUserJoined passes this flag on to
    // a member who joins in between.
    setInSharingDesktop(true);
    if (WidgetVideoItem* own = getVideoList()->getCurUserWidget()) {
        // The teacher's own tile stops rendering during the capture; slot_stopScreenCapture turns
        // it on again.
        own->setRenderFlag(false);
        TeacherClassMessages::sendSharingDesktop(lesson(), true);
    }
}

void TeacherClassWidget::slot_stopScreenCapture()
{
    qInfo("slot_stopScreenCapture");
    setInSharingDesktop(false);
    if (WidgetVideoItem* own = getVideoList()->getCurUserWidget())
        own->setRenderFlag(true);
    // Sent whether or not the teacher has a tile; only the rendering above depends on one.
    TeacherClassMessages::sendSharingDesktop(lesson(), false);
}

void TeacherClassWidget::slot_show_big_video(bool isZoom)
{
    // Uses the same message as screen sharing but leaves the sharing flag and the teacher's own
    // tile as they are.
    TeacherClassMessages::sendSharingDesktop(lesson(), isZoom);
}

// ---- the teacher's video player and help ----

TeachingVideoRoster* TeacherClassWidget::videoRoster() const
{
    return m_capabilities;
}

void TeacherClassWidget::goToHelpCenter()
{
    const QString url = WidgetTitleBar::helpUrl();
    const bool opened = QDesktopServices::openUrl(QUrl(url));
    qInfo() << "open help button is code" << opened << "url:" << url;
    // Logged also when the browser could not be opened, then with code 0. The url is filled in
    // last, so a percent sign followed by digits in it is not taken for a place marker.
    ActionLog::instance()->ClickInfo(
        QStringLiteral("click_help"), QStringLiteral("{code:%1,url:%2}").arg(opened ? 1 : 0).arg(url));
}
