#pragma once

#include "biz/httpapi/entity/classinfoentity.h"
#include "mgr/message/classcontrolmsg.h"
#include "mgr/message/messageentity.h"
#include "utility/widget/closesignalwidget.h"
#include "utility/widget/mediamixingcontrolutil.h"

#include <QPointer>

class QLabel;
class MediaPlayer;
class QProgressDialog;
class QPushButton;
class QSlider;
class QTimer;
class QVBoxLayout;
class TeachingVideoRoster;

// The teacher's window for one teaching video of the lesson: the downloaded video with a control
// strip (play/pause, position, time) and its separate sound file mixed into the live audio.
// Synchronised mode, when every student in the channel can play videos locally: the students are
// told to open the video (VIDEO_INIT), the window waits for their ready marks up to five one-second
// ticks, then every play, pause, resume and finish goes to them as VideoControl, the sound is mixed
// for the teacher alone and the teacher's microphone is held back while the video plays. Local mode
// otherwise: playback starts by itself after 200 ms and the sound goes to the lesson through the
// mixing; nothing is sent. A top-level window in the program's own frame, whose close button ends
// the video, made with delete-on-close by its list row; it closes at the end of the video, when another video
// or a teaching audio starts, or when the class page closes. It learns about the students from the lesson's
// roster handed to it (without one it plays in local mode).
class TeacherVideoPlayerWidget : public CloseSignalWidget
{
    Q_OBJECT
public:
    static constexpr int kWaitTicks = 5;
    static constexpr int kTickMs = 1000;
    static constexpr int kLocalStartMs = 200;

    explicit TeacherVideoPlayerWidget(TeachingVideoRoster* roster, QWidget* parent = nullptr);
    ~TeacherVideoPlayerWidget() override;

    void open(const ClassInfoEntity& classInfo, const VideoMaterial& material, const QString& videoFilePath,
        const QString& audioFilePath, const QString& audioUrl);
    void initPlay();
    void startPlay();
    // Every student in the channel can play locally (the roster's answer); false without a roster.
    bool canAllStudentsPlayLocalVideo() const;
    void sendVideoControlProtocol(int type);

    bool isSynchronised() const { return m_bAllStudentsCanPlayLocalVideo; }
    bool isWaiting() const;
    int loadingCount() const { return m_loadingCount; }
    const MediaWithAgoraMixingControlUtil& mediaUtil() const { return m_mediaUtil; }
    MediaPlayer* player() const { return m_player; }

public slots:
    void slot_onPlay();
    void slot_onPause();
    void slot_onResume();
    void slot_onFinished();
    void on_btnPlayPause_clicked();
    void slot_videoplayer_start();
    void slot_to_close();
    void onLoadingTimerTimeout();
    void slot_receiveVideoControl(ImMsgInfo info, ProtocolVideoControl protocol);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildForm();
    void closeWaitDialog();

    QVBoxLayout* m_layout = nullptr;
    QWidget* m_controlStrip = nullptr;
    QPushButton* m_btnPlayPause = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_labelPosition = nullptr;
    QWidget* m_videoWidget = nullptr;
    MediaPlayer* m_player = nullptr;
    MediaWithAgoraMixingControlUtil m_mediaUtil;
    QPointer<TeachingVideoRoster> m_roster;
    ClassInfoEntity m_classInfo;
    VideoMaterial m_material;
    QPointer<QProgressDialog> m_downloadProgressDlg;
    QTimer* m_loadingTimer;
    int m_loadingCount = 0;
    bool m_bAllStudentsCanPlayLocalVideo = false;
    bool m_closing = false;
};
