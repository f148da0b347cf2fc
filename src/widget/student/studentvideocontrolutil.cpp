/*
 * Turns the teacher's video orders into calls on at most one tracked player window. An order must
 * come from the teacher and carry this lesson's class id before its type is looked at. An init
 * order closes the old player, looks the video up in the lesson's material and opens a new window;
 * the other orders go to the tracked player, or are logged and dropped when there is none. The
 * players own themselves and are deleted on close, so the guarded pointer here is a reference and
 * not ownership.
 */
#include "widget/student/studentvideocontrolutil.h"

#include "mgr/message/sendandreceivemsg.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "widget/classcontrols.h"
#include "widget/student/studentvideoplayerwidget.h"
#include "widget/widgetvideoitem.h"

#include <QtDebug>

StudentVideoControlUtil::StudentVideoControlUtil()
{
    connect(Singleton<SendAndReceiveMsg>::instance(), &SendAndReceiveMsg::signal_receiveVideoControl, this,
        &StudentVideoControlUtil::slot_receiveVideoControl);
}

// The player has no parent widget, so it would outlive this object unless closed here; closing
// also deletes it.
StudentVideoControlUtil::~StudentVideoControlUtil()
{
    if (m_player)
        m_player->close();
}

StudentVideoPlayerWidget* StudentVideoControlUtil::player() const
{
    return m_player;
}

void StudentVideoControlUtil::setClassInfo(const ClassInfoEntity& classInfo)
{
    m_classInfo = classInfo;
}

void StudentVideoControlUtil::slot_receiveVideoControl(ImMsgInfo info, ProtocolVideoControl protocol)
{
    qInfo("slot_receiveVideoControl %s", qUtf8Printable(protocol.toString().left(1024)));
    if (!ClassControls::isFromTeacher(info, "VideoControl"))
        return;
    // An order for another class is dropped before it can touch the open player.
    if (protocol.classid != lessonClassId(m_lesson)) {
        qCritical("different class id, recv:%s, self:%s", qUtf8Printable(protocol.classid.left(64)),
            qUtf8Printable(lessonClassId(m_lesson)));
        return;
    }
    switch (protocol.type) {
    case ProtocolVideoControl::VIDEO_PLAY:
        onVideoPlay();
        break;
    case ProtocolVideoControl::VIDEO_PAUSE:
        onVideoPause();
        break;
    case ProtocolVideoControl::VIDEO_RESUME:
        onVideoResume();
        break;
    case ProtocolVideoControl::VIDEO_FINISHED:
        onVideoFinished(protocol);
        break;
    case ProtocolVideoControl::VIDEO_INIT:
        onVideoInit(protocol);
        break;
    // Other types need no action here, among them VIDEO_STUDENT_READY, which the student's player
    // sends itself.
    default:
        break;
    }
}

StudentVideoPlayerWidget* StudentVideoControlUtil::openPlayer() const
{
    if (!m_player)
        qCritical("playerWidget is empty");
    return m_player;
}

// The order of steps matters: the new player connects to the same close signal while it is
// constructed, so signalling after that would close the new window as well. The lookup comes
// before the construction, so an unknown video leaves no window behind.
void StudentVideoControlUtil::onVideoInit(const ProtocolVideoControl& protocol)
{
    // An open player closes itself on this signal (its close reaches slot_player_closed).
    Singleton<SignalQueueMgr>::instance()->signalStudentVideoPlay();
    VideoMaterial material;
    if (!findMatchedVideoMaterial(protocol, material)) {
        // No hidden player is kept for a video the lesson lacks: later orders for it find none.
        qCritical("findMatchedVideoUrl failed");
        return;
    }
    auto* player = new StudentVideoPlayerWidget(m_classPage, nullptr);
    // Tracked before open() reports the student ready, so the play order that answers finds this
    // player.
    m_player = player;
    connect(
        player, &StudentVideoPlayerWidget::signal_close, this, &StudentVideoControlUtil::slot_player_closed);
    player->setAttribute(Qt::WA_DeleteOnClose);
    player->open(m_classInfo, material);
    player->show();
}

void StudentVideoControlUtil::onVideoPlay()
{
    if (StudentVideoPlayerWidget* player = openPlayer())
        player->onPlay();
}

void StudentVideoControlUtil::onVideoPause()
{
    if (StudentVideoPlayerWidget* player = openPlayer())
        player->onPause();
}

void StudentVideoControlUtil::onVideoResume()
{
    if (StudentVideoPlayerWidget* player = openPlayer())
        player->onResume();
}

void StudentVideoControlUtil::onVideoFinished(const ProtocolVideoControl& protocol)
{
    if (StudentVideoPlayerWidget* player = openPlayer())
        player->onFinished(protocol.videoid);
}

// The material id must match exactly, while an order for video "AB12" finds the lesson's "ab12".
// The first match wins, and the output argument is left untouched when false is returned.
bool StudentVideoControlUtil::findMatchedVideoMaterial(
    const ProtocolVideoControl& protocol, VideoMaterial& material) const
{
    qInfo("findMatchedVideoMaterial, mid:%s, teachervideourl:%s", qUtf8Printable(protocol.mid.left(64)),
        qUtf8Printable(protocol.video.left(1024)));
    if (protocol.mid != m_classInfo.material.mid) {
        qCritical("different mid, from protocol:%s, current:%s", qUtf8Printable(protocol.mid.left(64)),
            qUtf8Printable(m_classInfo.material.mid));
        return false;
    }
    for (const VideoMaterial& video : m_classInfo.material.videos) {
        if (video.id.compare(protocol.videoid, Qt::CaseInsensitive) == 0) {
            material = video;
            qInfo("find it! videoId:%s, videoUrl:%s", qUtf8Printable(video.id), qUtf8Printable(video.video));
            return true;
        }
    }
    return false;
}

void StudentVideoControlUtil::slot_teacherOffline()
{
    if (m_player)
        m_player->slot_to_close();
}

// Clears the pointer only for the player it still names: a late close from the previous player
// must not drop the new one. It relies on sender(), so it has to be reached through the signal,
// not by a direct call.
void StudentVideoControlUtil::slot_player_closed()
{
    if (sender() == m_player.data())
        m_player.clear();
}
