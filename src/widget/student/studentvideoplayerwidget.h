#pragma once

#include "biz/httpapi/entity/classinfoentity.h"
#include "utility/widget/basemainwidget.h"
#include "utility/widget/mediamixingcontrolutil.h"

#include <QPointer>
#include <QSize>

class MediaPlayer;
class QTimer;
class QVBoxLayout;

// The student's window for the teacher's teaching video: it plays the lesson's downloaded copy
// (its separate sound file mixed for this student alone) or else streams the video, tells the
// teacher it is ready (VIDEO_STUDENT_READY) and follows the teacher's play, pause, resume and
// finish. Without the teacher's play within 4000 ms of the ready message it starts by itself; a
// later play is ignored. While the video plays the own microphone is held back. It closes when its
// video finishes, when another teaching video starts, when the class page closes or the teacher
// leaves. A window in the program's own frame (its title and a close button that ends the video)
// without other controls; made with delete-on-close by its opener, which
// hands it the class page it is centred over and prompts on (none: the primary screen, no parent)
// and closes it when the teacher leaves.
class StudentVideoPlayerWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    static constexpr int kSelfStartMs = 4000;

    StudentVideoPlayerWidget(QWidget* classPage, QWidget* parent);
    ~StudentVideoPlayerWidget() override;

    void open(const ClassInfoEntity& classInfo, const VideoMaterial& material);
    // The teacher's orders (types 1 to 4 of VideoControl).
    void onPlay();
    void onPause();
    void onResume();
    void onFinished(const QString& videoId);

    void sendVideoControlProtocol(int type);
    // The material's video (video_sm, else video) is in the download folder.
    static bool shouldLocalPlayVideo(const VideoMaterial& material);
    // 70 % of a desktop larger than 800 x 600, else 800 x 600.
    static QSize sizeForDesktop(const QSize& desktop);

    bool didVideoPlayMsgReceived() const { return m_didVideoPlayMsgReceived; }
    const MediaWithAgoraMixingControlUtil& mediaUtil() const { return m_mediaUtil; }
    MediaPlayer* player() const { return m_player; }
    VideoMaterial material() const { return m_material; }

public slots:
    void slot_onPlay();
    void slot_onPause();
    void slot_onResume();
    void slot_onFinished();
    void slot_to_close();
    void slot_timer_on_no_video_play_msg();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void init();
    void initSize();
    void initVideoWidget();
    void initMediaPlayUtil();
    void sendReadyMsg();
    void bringToTop(bool on);

    QVBoxLayout* m_layout;
    QWidget* m_videoWidget = nullptr;
    MediaPlayer* m_player = nullptr;
    QTimer* m_selfStart;
    MediaWithAgoraMixingControlUtil m_mediaUtil;
    ClassInfoEntity m_classInfo;
    VideoMaterial m_material;
    QPointer<QWidget> m_classPage;
    bool m_didVideoPlayMsgReceived = false;
    bool m_closing = false;
};
