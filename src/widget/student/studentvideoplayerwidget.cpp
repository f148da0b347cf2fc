/*
 * Plays one teaching video in its own window, in step with the teacher. Construction builds the
 * window, the media player and the connections; open() then picks local or online media, reports
 * the student ready and starts a timer. The teacher's play order or that timer, whichever comes
 * first, starts playback through onPlay. Orders go into m_mediaUtil, whose signals come back to
 * the slot_on... methods, where the microphone and the window's stacking follow the real playback
 * state. The window serves a single video: once closing has begun, m_closing is never cleared.
 */
#include "widget/student/studentvideoplayerwidget.h"

#include "mgr/globalcurrentuser.h"
#include "mgr/http/networkdownloadreplyholder.h"
#include "mgr/message/classcontrolmsg.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "utility/pathutil.h"
#include "utility/translatelanguage.h"
#include "utility/widget/dialogframe.h"
#include "utility/widget/mediaplayer.h"
#include "utility/widget/messagebox.h"
#include "utility/widget/promptmessagewidget.h"
#include "utility/widget/windowplacement.h"
#include "widget/mediaplayerfactory.h"
#include "widget/teachingvideomicrophone.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtDebug>

namespace {
constexpr int kPromptSeconds = 2;
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;

QString address(const void* pointer)
{
    return QString::asprintf("%p", pointer);
}
} // namespace

StudentVideoPlayerWidget::StudentVideoPlayerWidget(QWidget* classPage, QWidget* parent)
    : BaseMainWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_selfStart(new QTimer(this))
    , m_classPage(classPage)
{
    qInfo("this:%s", qUtf8Printable(address(this)));
    qInfo("ctor");
    // The style sheet below selects the window by this object name, so the two must stay equal for
    // the grey background to apply.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("studentvideoplayerwidget"));
    // A starting size that stays in force when initSize finds no screen and returns early.
    resize(kDefaultWidth, kDefaultHeight);
    setStyleSheet(QStringLiteral("QWidget#studentvideoplayerwidget\n{\nbackground:#666666;\n}"));
    m_layout->setObjectName(QStringLiteral("verticalLayout"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_selfStart->setSingleShot(true);
    connect(m_selfStart, &QTimer::timeout, this, &StudentVideoPlayerWidget::slot_timer_on_no_video_play_msg);
    init();
}

StudentVideoPlayerWidget::~StudentVideoPlayerWidget()
{
    qInfo("this:%s dtor", qUtf8Printable(address(this)));
}

// The order is fixed: initVideoWidget creates m_player, and initMediaPlayUtil hands that pointer
// on.
void StudentVideoPlayerWidget::init()
{
    qInfo("init");
    setWindowTitle(QStringLiteral("播放视频"));
    DialogFrame::install(this);
    initSize();
    initVideoWidget();
    initMediaPlayUtil();
    promptMessageWidget::showPrompt(QStringLiteral("老师正在播放教学视频哦"), this, kPromptSeconds, false);
}

// Both sides must exceed the default before the 70 percent rule applies, and fractions are cut
// off. A desktop of 1366x768 gives 956x537 (from 956.2 and 537.6); one of 1920x600 keeps 800x600,
// because its height is not above 600.
QSize StudentVideoPlayerWidget::sizeForDesktop(const QSize& desktop)
{
    if (desktop.width() > kDefaultWidth && desktop.height() > kDefaultHeight)
        return QSize(int(desktop.width() * 0.7), int(desktop.height() * 0.7));
    return QSize(kDefaultWidth, kDefaultHeight);
}

void StudentVideoPlayerWidget::initSize()
{
    // Starts as a null rectangle, which united() ignores, and grows to the rectangle around all
    // screens.
    QRect desktop;
    for (QScreen* screen : QGuiApplication::screens())
        desktop = desktop.united(screen->geometry());
    if (desktop.isEmpty()) {
        qCritical("desktop is null");
        return;
    }
    qInfo("width:%d, height:%d", desktop.width(), desktop.height());
    resize(sizeForDesktop(desktop.size()));
    // Centred on the screen that holds the class page (the primary one without a page).
    WindowPlacement::centreOnScreen(this, m_classPage ? m_classPage->screen() : nullptr);
}

void StudentVideoPlayerWidget::initVideoWidget()
{
    qInfo("initVideoWidget");
    m_player = MediaPlayerFactory::create(this);
    // Without a media player an empty widget takes the video's place, so the naming and layout
    // below work the same way.
    m_videoWidget = m_player ? m_player->createVideoOutput(this) : new QWidget(this);
    m_videoWidget->setObjectName(QStringLiteral("videoWidget"));
    m_layout->insertWidget(0, m_videoWidget);
    if (!m_player || !m_player->isAvailable()) {
        qCritical("videoWidget->widget() is null");
        Translatelanguage* texts = Translatelanguage::instance();
        QMessageBox* box
            = MessageBox::create(this, QMessageBox::Critical, texts->getText(QStringLiteral("mirelo")),
                texts->getText(QStringLiteral("playercreatefailed")), QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::ApplicationModal);
        // open() returns at once, so construction goes on behind the error box and the student
        // still reports ready; later uses of m_player in this class therefore check for null.
        box->open();
    }
}

void StudentVideoPlayerWidget::initMediaPlayUtil()
{
    qInfo("initMediaPlayUtil");
    connect(&m_mediaUtil, &MediaWithAgoraMixingControlUtil::signal_onPlay, this,
        &StudentVideoPlayerWidget::slot_onPlay);
    connect(&m_mediaUtil, &MediaWithAgoraMixingControlUtil::signal_onPause, this,
        &StudentVideoPlayerWidget::slot_onPause);
    connect(&m_mediaUtil, &MediaWithAgoraMixingControlUtil::signal_onResume, this,
        &StudentVideoPlayerWidget::slot_onResume);
    connect(&m_mediaUtil, &MediaWithAgoraMixingControlUtil::signal_onFinished, this,
        &StudentVideoPlayerWidget::slot_onFinished);
    // Two outside events close the window: the class page closing, and a new video being started
    // by an init order.
    SignalQueueMgr* hub = Singleton<SignalQueueMgr>::instance();
    connect(hub, &SignalQueueMgr::signal_class_widget_closed, this, &StudentVideoPlayerWidget::slot_to_close);
    connect(hub, &SignalQueueMgr::signal_student_video_play, this, &StudentVideoPlayerWidget::slot_to_close);
    m_mediaUtil.init(m_player, nullptr, nullptr, nullptr, nullptr);
    m_mediaUtil.setIsOnlyLocalhasVoice(true);
}

// Looks at the video file alone; open() checks the separate sound file itself.
bool StudentVideoPlayerWidget::shouldLocalPlayVideo(const VideoMaterial& material)
{
    const bool downloaded = NetWorkDownloadReplyHolder::isFileAlreadyDownloaded(
        material.getVideoUrl(), PathUtil::getDownloadResourceDir());
    if (!downloaded)
        qCritical("isVideoDownloaded false");
    return downloaded;
}

// There are three outcomes. With video and sound file both on disk, the video is muted and the
// sound file is used; with the video alone on disk, it keeps its own sound; with no local video,
// the address is played online, also with its own sound, even if the sound file has been
// downloaded. The ready message follows in each case.
void StudentVideoPlayerWidget::open(const ClassInfoEntity& classInfo, const VideoMaterial& material)
{
    qInfo("open VideoMaterial:%s", qUtf8Printable(material.toString()));
    m_classInfo = classInfo;
    m_material = material;
    const QString dir = PathUtil::getDownloadResourceDir();
    if (shouldLocalPlayVideo(material)) {
        qInfo("shouldLocalPlayVideo");
        const QString videoFile = NetWorkDownloadReplyHolder::getFinalFilePath(material.getVideoUrl(), dir);
        const bool soundDownloaded = !material.voice.isEmpty()
            && NetWorkDownloadReplyHolder::isFileAlreadyDownloaded(material.voice, dir);
        if (m_player)
            m_player->setMedia(QUrl::fromLocalFile(videoFile));
        if (soundDownloaded) {
            // The video's own sound gives way to the separate sound file, mixed for this student.
            if (m_player)
                m_player->setMuted(true);
            m_mediaUtil.setAudioFile(
                QString(), NetWorkDownloadReplyHolder::getFinalFilePath(material.voice, dir));
        } else {
            qCritical("isAudioDownloaded false");
        }
    } else {
        qWarning("not shouldLocalPlayVideo, play online");
        qInfo("setMedia url:%s", qUtf8Printable(material.getVideoUrl()));
        if (m_player)
            m_player->setMedia(QUrl(material.getVideoUrl()));
    }
    // Sent after the media is set, so a quick play order finds something to play.
    sendReadyMsg();
}

void StudentVideoPlayerWidget::sendReadyMsg()
{
    qInfo("sendReadyMsg");
    sendVideoControlProtocol(ProtocolVideoControl::VIDEO_STUDENT_READY);
    qInfo("onplay:start timer for preventing not recevied the play message");
    // Bounds the wait for the teacher: if no play order arrives within kSelfStartMs, the video
    // starts by itself.
    m_selfStart->start(kSelfStartMs);
}

void StudentVideoPlayerWidget::sendVideoControlProtocol(int type)
{
    // The message is built from the lesson and material that open() stored, so open() has to run
    // first.
    const ProtocolVideoControl protocol = ProtocolVideoControl::about(type, m_classInfo, m_material);
    Singleton<SendAndReceiveMsg>::instance()->sendMsg(
        protocol, IMMsgType::VideoControl, Singleton<GlobalCurrentUser>::instance()->getUserId());
    qInfo("sendVideoControlProtocol:%s", qUtf8Printable(protocol.toString()));
}

// Starts playback once per window, whether the teacher's order or the timer calls it. If the timer
// wins, the teacher's late play order finds the flag set and is dropped, so the video does not
// start over.
void StudentVideoPlayerWidget::onPlay()
{
    qInfo("this:%s onplay:onPlay", qUtf8Printable(address(this)));
    if (m_didVideoPlayMsgReceived) {
        qCritical("onplay:didVideoPlayMsgReceived is already true");
        return;
    }
    m_didVideoPlayMsgReceived = true;
    m_selfStart->stop();
    qInfo("mediaUtil.onPlayButtonClicked");
    m_mediaUtil.onPlayButtonClicked();
    TeachingVideoMicrophone::muteSelfAudio();
}

void StudentVideoPlayerWidget::slot_timer_on_no_video_play_msg()
{
    qInfo("onplay:slot_timer_on_no_video_play_msg");
    if (m_didVideoPlayMsgReceived)
        return;
    qCritical("onplay:didVideoPlayMsgReceived not, play it myself");
    onPlay();
}

// A paused video still counts as playing, which is why both states are tested: pausing needs
// playing and not paused, resuming needs playing and paused. The microphone is not touched here;
// slot_onPause does that once the pause is reported.
void StudentVideoPlayerWidget::onPause()
{
    qInfo("this:%s onPause", qUtf8Printable(address(this)));
    if (!m_mediaUtil.isPlaying()) {
        qCritical("not playing");
        return;
    }
    if (m_mediaUtil.isPaused()) {
        qCritical("already paused");
        return;
    }
    promptMessageWidget::showPrompt(QStringLiteral("老师暂停了教学视频哦"), this, kPromptSeconds, false);
    m_mediaUtil.onPause();
}

void StudentVideoPlayerWidget::onResume()
{
    qInfo("this:%s onResume", qUtf8Printable(address(this)));
    if (!m_mediaUtil.isPlaying()) {
        qCritical("not playing");
        return;
    }
    if (!m_mediaUtil.isPaused()) {
        qCritical("not paused");
        return;
    }
    m_mediaUtil.onResume();
    // The pause let other windows cover this one, so it is brought back into view.
    show();
    raise();
}

// A finish order naming another video leaves this window open, for example one that arrives after
// the next video has been opened.
void StudentVideoPlayerWidget::onFinished(const QString& videoId)
{
    qInfo("this:%s onFinished", qUtf8Printable(address(this)));
    if (videoId != m_material.id) {
        qCritical("different video id, not this video");
        return;
    }
    slot_to_close();
}

// No muting is needed here, unlike in slot_onResume, because onPlay already mutes the microphone.
void StudentVideoPlayerWidget::slot_onPlay()
{
    bringToTop(true);
}

// While the video is paused the student can be heard again, and the window no longer stays above
// the others.
void StudentVideoPlayerWidget::slot_onPause()
{
    TeachingVideoMicrophone::unmuteSelfAudio();
    bringToTop(false);
}

void StudentVideoPlayerWidget::slot_onResume()
{
    TeachingVideoMicrophone::muteSelfAudio();
    bringToTop(true);
}

void StudentVideoPlayerWidget::slot_onFinished()
{
    TeachingVideoMicrophone::unmuteSelfAudio();
    // If the finish is reported while closeEvent is running, the window is already on its way out
    // and needs no second close.
    if (!m_closing)
        close();
}

void StudentVideoPlayerWidget::bringToTop(bool on)
{
    qInfo("bringToTop");
    // The show() below would bring a closing window back on screen.
    if (m_closing)
        return;
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    raise();
    // Changing a window flag hides the widget in Qt, so it must be shown again each time.
    show();
}

void StudentVideoPlayerWidget::slot_to_close()
{
    qInfo("slot_to_close");
    close();
}

// The common end for the teacher's finish, the end of the video, a new video, the class page
// closing and the user closing the window. The steps below can lead back into close(), so the flag
// is set before them and a nested call just accepts the event.
void StudentVideoPlayerWidget::closeEvent(QCloseEvent* event)
{
    qInfo("this:%s closeEvent", qUtf8Printable(address(this)));
    if (m_closing) {
        event->accept();
        return;
    }
    m_closing = true;
    m_selfStart->stop();
    // Shown on the class page, since this window is about to disappear.
    promptMessageWidget::showPrompt(QStringLiteral("教学视频播放结束"), m_classPage, kPromptSeconds, false);
    BaseMainWidget::closeEvent(event);
    m_mediaUtil.reset();
    // Done on each first close, so closing in the middle of playback does not leave the student
    // muted.
    TeachingVideoMicrophone::unmuteSelfAudio();
}
