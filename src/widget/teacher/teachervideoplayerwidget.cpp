/*
 * Plays one teaching video in one of two modes, chosen when it is opened. If all students can play
 * the file themselves, they are told to prepare, a dialog waits until they are ready or the time
 * is up, and play, pause, resume and end are then sent to them as messages. Otherwise the video
 * starts here after a short delay and no messages go out. m_bAllStudentsCanPlayLocalVideo holds
 * the mode and is checked by each playback slot. Closing by any route passes through closeEvent,
 * which stops playback, unmutes the microphone and clears the students' ready marks.
 */
#include "widget/teacher/teachervideoplayerwidget.h"

#include "mgr/globalcurrentuser.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "session/teacher/teachingvideoroster.h"
#include "utility/translatelanguage.h"
#include "utility/widget/dialogframe.h"
#include "utility/widget/mediaplayer.h"
#include "utility/widget/messagebox.h"
#include "widget/mediaplayerfactory.h"
#include "widget/teachingvideomicrophone.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtDebug>

namespace {
QString uiText(const char* key)
{
    return Translatelanguage::instance()->getText(QLatin1String(key));
}
} // namespace

TeacherVideoPlayerWidget::TeacherVideoPlayerWidget(TeachingVideoRoster* roster, QWidget* parent)
    : CloseSignalWidget(parent)
    , m_roster(roster)
    , m_loadingTimer(new QTimer(this))
{
    // Has to run first: the layout, button, slider and label made there are used further down.
    buildForm();
    // The program's own frame (header with the title and a close button) in place of the system's.
    setWindowFlags(Qt::Window);
    setWindowTitle(QStringLiteral("Video"));
    DialogFrame::install(this);

    m_player = MediaPlayerFactory::create(this);
    // Without a player an empty widget takes the picture's place, so the layout stays the same;
    // later uses of m_player check for null.
    m_videoWidget = m_player ? m_player->createVideoOutput(this) : new QWidget(this);
    m_videoWidget->setObjectName(QStringLiteral("videoWidget"));
    QPalette black = m_videoWidget->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_videoWidget->setPalette(black);
    // A plain child widget does not paint its palette's window colour by itself; this makes the
    // area black while there is no picture.
    m_videoWidget->setAutoFillBackground(true);
    // buildForm has already added the control strip, so index 0 puts the picture above it.
    m_layout->insertWidget(0, m_videoWidget);
    if (!m_player || !m_player->isAvailable()) {
        qCritical("the media player has no back end");
        MessageBox::open(this, QMessageBox::Critical, uiText("mirelo"), uiText("cannotplayvideo"));
    }

    connect(&m_mediaUtil, &MediaWithAgoraMixingControlUtil::signal_onPlay, this,
        &TeacherVideoPlayerWidget::slot_onPlay);
    connect(&m_mediaUtil, &MediaWithAgoraMixingControlUtil::signal_onPause, this,
        &TeacherVideoPlayerWidget::slot_onPause);
    connect(&m_mediaUtil, &MediaWithAgoraMixingControlUtil::signal_onResume, this,
        &TeacherVideoPlayerWidget::slot_onResume);
    connect(&m_mediaUtil, &MediaWithAgoraMixingControlUtil::signal_onFinished, this,
        &TeacherVideoPlayerWidget::slot_onFinished);
    SignalQueueMgr* hub = Singleton<SignalQueueMgr>::instance();
    connect(hub, &SignalQueueMgr::signal_class_widget_closed, this, &TeacherVideoPlayerWidget::slot_to_close);
    // Audio started elsewhere closes the video, so the two do not sound together.
    connect(hub, &SignalQueueMgr::signal_audio_play, this, &TeacherVideoPlayerWidget::slot_to_close);
    connect(Singleton<SendAndReceiveMsg>::instance(), &SendAndReceiveMsg::signal_receiveVideoControl, this,
        &TeacherVideoPlayerWidget::slot_receiveVideoControl);
    connect(m_btnPlayPause, &QPushButton::clicked, this, &TeacherVideoPlayerWidget::on_btnPlayPause_clicked);
    m_mediaUtil.init(m_player, m_btnPlayPause, m_slider, m_labelPosition, nullptr);
    connect(m_loadingTimer, &QTimer::timeout, this, &TeacherVideoPlayerWidget::onLoadingTimerTimeout);
}

TeacherVideoPlayerWidget::~TeacherVideoPlayerWidget()
{
    qInfo("dector enters");
    qInfo("dector leaves");
}

void TeacherVideoPlayerWidget::buildForm()
{
    setObjectName(QStringLiteral("TeacherVideoPlayerWidget"));
    resize(600, 480);
    setMinimumSize(600, 480);
    m_layout = new QVBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("verticalLayout"));
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_controlStrip = new QWidget(this);
    m_controlStrip->setObjectName(QStringLiteral("widgetControlContainer"));
    m_controlStrip->setFixedHeight(30);
    // The selector names the strip itself, so the grey background does not spread to the widgets
    // inside it.
    m_controlStrip->setStyleSheet(
        QStringLiteral("QWidget#widgetControlContainer\n{\nbackground-color: rgb(216, 216, 216);\n}"));
    auto* row = new QHBoxLayout(m_controlStrip);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    row->setContentsMargins(12, 0, 18, 0);
    m_btnPlayPause = new QPushButton(m_controlStrip);
    m_btnPlayPause->setObjectName(QStringLiteral("btnPlayPause"));
    m_btnPlayPause->setFixedSize(24, 24);
    m_btnPlayPause->setCursor(Qt::PointingHandCursor);
    m_btnPlayPause->setStyleSheet(
        QStringLiteral("QPushButton\n{\nborder-image: url(:/image/class/icon_audio_play.png);\n}"));
    row->addWidget(m_btnPlayPause, 0, Qt::AlignVCenter);
    m_slider = new QSlider(Qt::Horizontal, m_controlStrip);
    m_slider->setObjectName(QStringLiteral("slider"));
    m_slider->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    m_slider->setStyleSheet(QStringLiteral(
        "QSlider\n{\nmargin-left: 10px;\n}\n"
        "QSlider::groove:horizontal\n{\nheight: 6px;\nbackground: #999999;\nborder-radius: 3px;\n}\n"
        "QSlider::sub-page:horizontal\n{\nheight: 6px;\nbackground: #ff8278;\nborder-radius: 3px;\n}\n"
        "QSlider::handle:horizontal\n{\nwidth: 12px;\nmargin: -3px 0;\nborder-radius: 6px;\nbackground: "
        "#ffffff;\n}"));
    // The slider only shows the position; a drag does not seek.
    m_slider->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_slider);
    m_labelPosition = new QLabel(QStringLiteral("00:00"), m_controlStrip);
    m_labelPosition->setObjectName(QStringLiteral("labelPosition"));
    m_labelPosition->setStyleSheet(QStringLiteral("font-size: 12px;\ncolor: #f06450;\nmargin-left:10px;"));
    row->addWidget(m_labelPosition, 0, Qt::AlignVCenter);
    m_layout->addWidget(m_controlStrip);
}

void TeacherVideoPlayerWidget::open(const ClassInfoEntity& classInfo, const VideoMaterial& material,
    const QString& videoFilePath, const QString& audioFilePath, const QString& audioUrl)
{
    qInfo("videoFilePath:%s, audioFilePath:%s, audioUrl:%s", qUtf8Printable(videoFilePath),
        qUtf8Printable(audioFilePath), qUtf8Printable(audioUrl));
    // Kept because each control message is built from the class and the video; they must be set
    // before initPlay sends the first one.
    m_classInfo = classInfo;
    m_material = material;
    if (m_player)
        m_player->setMedia(QUrl::fromLocalFile(videoFilePath));
    // Without a sound file the player is not muted here, and the video is heard with its own
    // sound.
    if (!audioFilePath.isEmpty() && QFile::exists(audioFilePath)) {
        // The video's own sound gives way to the separate sound file, mixed into the live audio.
        if (m_player)
            m_player->setMuted(true);
        m_mediaUtil.setAudioFile(audioUrl, audioFilePath);
    } else {
        qCritical("audioFilePath:%s not exists", qUtf8Printable(audioFilePath));
    }
    // Connected only now, so a start signal sent before this point does not close this window,
    // while a later one does. The unique connection keeps a repeated open from adding a second
    // one.
    connect(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_videoplayer_start, this,
        &TeacherVideoPlayerWidget::slot_videoplayer_start, Qt::UniqueConnection);
    initPlay();
}

bool TeacherVideoPlayerWidget::canAllStudentsPlayLocalVideo() const
{
    // False selects the mode without messages, so the video can still be played here when there is
    // no roster.
    if (!m_roster) {
        qCritical("classWidget is null");
        return false;
    }
    return m_roster->canAllStudentsPlayLocalVideo();
}

void TeacherVideoPlayerWidget::initPlay()
{
    qInfo("initPlay");
    // Asked once and stored. A student who joins or leaves during playback therefore does not
    // change the mode halfway, which could leave the others with a play message but no pause or
    // end.
    m_bAllStudentsCanPlayLocalVideo = canAllStudentsPlayLocalVideo();
    qInfo("bAllStudentsCanPlayLocalVideo:%d", m_bAllStudentsCanPlayLocalVideo ? 1 : 0);
    if (!m_bAllStudentsCanPlayLocalVideo) {
        qInfo("bAllStudentsCanPlayLocalVideo false");
        // If the window is closed before the delay is over, the m_closing check in the called slot
        // stops the start; if it is destroyed, Qt drops the call.
        QTimer::singleShot(kLocalStartMs, this, &TeacherVideoPlayerWidget::on_btnPlayPause_clicked);
        return;
    }
    qInfo("setIsOnlyLocalhasVoice true");
    m_mediaUtil.setIsOnlyLocalhasVoice(true);
    // Students answer with VIDEO_STUDENT_READY, which slot_receiveVideoControl collects while the
    // timer below limits the wait.
    sendVideoControlProtocol(ProtocolVideoControl::VIDEO_INIT);
    if (m_downloadProgressDlg) {
        qCritical("downloadProgressDlg is not null");
        closeWaitDialog();
    }
    m_downloadProgressDlg
        = MessageBox::createProgress(this, uiText("mirelo"), uiText("waitstudentsready"), kWaitTicks);
    m_downloadProgressDlg->setObjectName(QStringLiteral("waitStudentsDialog"));
    // Blocks this window during the wait, so the play button cannot start the video ahead of the
    // students.
    m_downloadProgressDlg->setWindowModality(Qt::WindowModal);
    // By default a QProgressDialog waits four seconds before it appears; one millisecond shows it
    // practically at once.
    m_downloadProgressDlg->setMinimumDuration(1);
    m_downloadProgressDlg->setValue(0);
    m_loadingCount = 0;
    // The wait lasts at most kWaitTicks times kTickMs milliseconds, and the dialog advances by one
    // step per tick.
    m_loadingTimer->start(kTickMs);
}

bool TeacherVideoPlayerWidget::isWaiting() const
{
    // The running timer is itself the mark of the waiting state, so stopping it ends the wait.
    return m_loadingTimer->isActive();
}

void TeacherVideoPlayerWidget::onLoadingTimerTimeout()
{
    qInfo("onLoadingTimerTimeout");
    ++m_loadingCount;
    if (m_downloadProgressDlg)
        m_downloadProgressDlg->setValue(m_loadingCount);
    // Setting the value of a modal progress dialog processes events, so the last ready message may
    // start playback inside that call. startPlay then sets the count back to 0, and this test does
    // not start it again.
    if (m_loadingCount >= kWaitTicks) {
        qInfo("loading timer's up, not every student's ready for video playing");
        // When the time is up the video starts even if some students have not answered.
        startPlay();
    }
}

void TeacherVideoPlayerWidget::slot_receiveVideoControl(ImMsgInfo info, ProtocolVideoControl protocol)
{
    qInfo("slot_receiveVideoControl, uid:%s", qUtf8Printable(info.uid.left(64)));
    if (protocol.type != ProtocolVideoControl::VIDEO_STUDENT_READY) {
        qCritical("unknown type:%d", protocol.type);
        return;
    }
    if (!m_roster) {
        qCritical("classWidget is null");
        return;
    }
    // A repeated answer from the same student changes nothing and cannot trigger a start.
    if (m_roster->getVideoReadyForPlaying(info.uid)) {
        qCritical("uid:%s is already ready for playing", qUtf8Printable(info.uid.left(64)));
        return;
    }
    m_roster->setVideoReadyForPlaying(info.uid, true);
    // With three students the first two answers are only recorded and the third starts the video.
    // The waiting test matters for an answer after the time limit: the video may be paused by
    // then, and startPlay would set it going again.
    if (m_roster->isAllStudentsVideoReady() && isWaiting()) {
        qInfo("all students are ready for playing, start play");
        startPlay();
    }
}

void TeacherVideoPlayerWidget::startPlay()
{
    qInfo("startPlay");
    m_loadingTimer->stop();
    m_loadingCount = 0;
    closeWaitDialog();
    // The call acts like a press of the play button, which would pause a video that is already
    // playing.
    if (!m_mediaUtil.isPlaying())
        m_mediaUtil.onPlayButtonClicked();
}

void TeacherVideoPlayerWidget::closeWaitDialog()
{
    if (!m_downloadProgressDlg)
        return;
    QProgressDialog* dialog = m_downloadProgressDlg;
    // The member is emptied before the dialog closes, so code run by the closing finds no dialog
    // and does not close it twice.
    m_downloadProgressDlg.clear();
    dialog->close();
    // Deletion is deferred because this can run from within the dialog's own setValue.
    dialog->deleteLater();
}

void TeacherVideoPlayerWidget::slot_onPlay()
{
    // In the mode without messages the students are sent nothing and the microphone is left as it
    // is.
    if (!m_bAllStudentsCanPlayLocalVideo) {
        qInfo("<VideoCapture> canAllStudentsPlayLocalVideo is false");
        return;
    }
    qInfo("canAllStudentsPlayLocalVideo is true");
    sendVideoControlProtocol(ProtocolVideoControl::VIDEO_PLAY);
    // The microphone is muted while the shared video runs; pausing, finishing and closing each
    // unmute it, and a new way to stop playback must do the same.
    TeachingVideoMicrophone::muteSelfAudio();
}

void TeacherVideoPlayerWidget::slot_onPause()
{
    if (!m_bAllStudentsCanPlayLocalVideo) {
        qInfo("canAllStudentsPlayLocalVideo is false");
        return;
    }
    sendVideoControlProtocol(ProtocolVideoControl::VIDEO_PAUSE);
    // During a pause the teacher can speak to the class again.
    TeachingVideoMicrophone::unmuteSelfAudio();
}

void TeacherVideoPlayerWidget::slot_onResume()
{
    if (!m_bAllStudentsCanPlayLocalVideo) {
        qInfo("<VideoCapture> canAllStudentsPlayLocalVideo is false");
        return;
    }
    sendVideoControlProtocol(ProtocolVideoControl::VIDEO_RESUME);
    TeachingVideoMicrophone::muteSelfAudio();
}

void TeacherVideoPlayerWidget::slot_onFinished()
{
    qInfo("close:slot_onFinished");
    if (m_bAllStudentsCanPlayLocalVideo) {
        sendVideoControlProtocol(ProtocolVideoControl::VIDEO_FINISHED);
        TeachingVideoMicrophone::unmuteSelfAudio();
    }
    qInfo("close because of onFinished");
    // Stopping playback inside closeEvent may end up here; the flag prevents a second close from
    // within the first.
    if (!m_closing)
        close();
}

void TeacherVideoPlayerWidget::on_btnPlayPause_clicked()
{
    qInfo("on_btnPlay_clicked");
    // Also catches the delayed start from initPlay when the window was closed in the meantime.
    if (m_closing)
        return;
    m_mediaUtil.onPlayButtonClicked();
}

void TeacherVideoPlayerWidget::slot_videoplayer_start()
{
    qInfo("slot_videoplayer_start");
    close();
}

void TeacherVideoPlayerWidget::slot_to_close()
{
    qInfo("close:slot_to_close");
    // closeEvent calls reset again, so reset has to bear being called twice in a row.
    m_mediaUtil.reset();
    close();
}

void TeacherVideoPlayerWidget::sendVideoControlProtocol(int type)
{
    const ProtocolVideoControl protocol = ProtocolVideoControl::about(type, m_classInfo, m_material);
    qInfo("sendVideoControlProtocol:%s", qUtf8Printable(protocol.toString()));
    Singleton<SendAndReceiveMsg>::instance()->sendMsg(
        protocol, IMMsgType::VideoControl, Singleton<GlobalCurrentUser>::instance()->getUserId());
}

void TeacherVideoPlayerWidget::closeEvent(QCloseEvent* event)
{
    qInfo("close:closeEvent");
    // A further close is accepted without repeating the cleanup or signal_close. Nothing here sets
    // the flag back, so a closed window ignores its play button from then on.
    if (m_closing) {
        event->accept();
        return;
    }
    // Set before playback is stopped, because the slots reached from there test it.
    m_closing = true;
    m_mediaUtil.reset();
    // Done in both modes and whatever the playback state, as the window may be closed in the
    // middle of a video.
    TeachingVideoMicrophone::unmuteSelfAudio();
    // Closing during the wait must end it too, or a later tick would start a video in a closed
    // window.
    m_loadingTimer->stop();
    closeWaitDialog();
    // The next video needs fresh answers: with an old mark left, a student's new answer would be
    // dropped as a repeat and would not lead to the start.
    if (m_roster)
        m_roster->resetAllStudentsVideoReadyStatus();
    else
        qCritical("close:classWidget is null");
    event->accept();
    // Raised after the cleanup, so a receiver finds playback stopped and the ready marks cleared.
    emit signal_close();
    qInfo("close:closeEvent leaves");
}
