// The teaching media against the interface: the longest stall of the GUI thread while the teacher
// opens the Audio panel (two downloaded files), plays one of them, opens and plays a teaching video,
// and while the student's player opens and plays the teacher's video, in a lesson that has been
// running a while (the media library was prepared at its start). On a private X screen (Xvfb,
// the xcb platform, as on a desktop), where Qt Multimedia looks for a window video sink for each
// player; offscreen when Xvfb is missing (then the search does not run). The reference, measured
// last in the same run: a player made the toolkit's way, with every installed window sink in the
// search.

#include "biz/httpapi/entity/classinfoentity.h"
#include "live/liveengine.h"
#include "live/livegst.h"
#include "mgr/http/httpmgr.h"
#include "mgr/http/networkdownloadreplyholder.h"
#include "mgr/zostrovamgr.h"
#include "standin-server/standinapi.h"
#include "standin-server/standinfiles.h"
#include "support/memberlistbuilder.h"
#include "support/signedinstudent.h"
#include "support/stallprobe.h"
#include "support/standinclient.h"
#include "support/testlesson.h"
#include "support/verifiedsender.h"
#include "support/xvfbserver.h"
#include "utility/pathutil.h"
#include "widget/mediaplayerfactory.h"
#include "widget/student/studentvideocontrolutil.h"
#include "widget/student/studentvideoplayerwidget.h"
#include "widget/teacher/listitemteacheraudio.h"
#include "widget/teacher/teacheraudiolistwidget.h"
#include "widget/teacher/teachervideoplayerwidget.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QMediaPlayer>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>
#include <cstdio>
#include <functional>
#include <gst/gst.h>

namespace {

constexpr int kWaitMs = 30000;
const QString kClassId = QStringLiteral("9001");
const QString kMid = QStringLiteral("79001");
const QString kTeacher = QStringLiteral("20001");
const QString kStudent = QStringLiteral("10001");

// Runs `step` on the event loop and waits until `done`; the longest GUI stall meanwhile in ms, or
// -1 when it was not done in time.
double longestStall(const char* name, const std::function<void()>& step, const std::function<bool()>& done)
{
    QTest::qWait(300); // whatever came before settles
    const double stall = StallProbe::during(step, done, kWaitMs, 200);
    if (stall < 0) {
        std::fprintf(stderr, "%s: not done within %d ms\n", name, kWaitMs);
        return -1;
    }
    return stall;
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

ProtocolVideoControl order(int type, const QString& videoUrl)
{
    ProtocolVideoControl protocol;
    protocol.type = type;
    protocol.classid = kClassId;
    protocol.mid = kMid;
    protocol.videoid = QStringLiteral("900101");
    protocol.video = videoUrl;
    return protocol;
}

} // namespace

int main(int argc, char** argv)
{
    XvfbServer xvfb;
    const bool xScreen = XvfbServer::isAvailable() && xvfb.start(1366, 768);
    if (xScreen)
        xvfb.useForApplication();
    qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
    QApplication app(argc, argv); // scripts/bench gives it a fresh home
    std::printf("screen: %s\n", xScreen ? "Xvfb 1366x768 (xcb)" : "offscreen (Xvfb missing)");
    HttpMgr::instance()->init();
    StandInApi api;
    if (!StandInClient::start(api))
        return 1;
    SignedInStudent::signIn(kStudent, kClassId);
    MemberListBuilder().classId(kClassId).teacher(kTeacher).student(kStudent).own().fill();

    // As at a login: the live engine starts (and GStreamer with it) before any lesson opens.
    ZoLiveInitParams params;
    params.userId = kStudent;
    ZoStrovaMgr::instance()->init(params);
    if (!QTest::qWaitFor(
            [] {
                return ZoStrovaMgr::instance()->engine()
                    && ZoStrovaMgr::instance()->engine()->isInitialized();
            },
            kWaitMs)) {
        std::fprintf(stderr, "the live engine did not start\n");
        return 1;
    }
    const int kmsRank = LiveGst::rankOf("kmssink");
    // As the class page does when its lesson starts; the panels open a while later.
    MediaPlayerFactory::prepareInBackground();
    QThreadPool::globalInstance()->waitForDone(kWaitMs);

    // The lesson's files, downloaded as the class page does.
    const QString mediaUrl = api.origin() + QStringLiteral("/files/media/");
    const QStringList audioUrls {mediaUrl + QStringLiteral("a.wav"), mediaUrl + QStringLiteral("b.wav")};
    for (const QString& url : audioUrls) {
        if (!writeFile(TeacherAudioListWidget::materialFilePath(kMid, url), StandInFiles::toneWav(3000, 440)))
            return 1;
    }
    const QString videoUrl = mediaUrl + QStringLiteral("9001_1.webm");
    const QString videoFile
        = NetWorkDownloadReplyHolder::getFinalFilePath(videoUrl, PathUtil::getDownloadResourceDir());
    if (!writeFile(videoFile, StandInFiles::lessonMedia().video))
        return 1;
    ClassInfoEntity lesson;
    lesson.class_id = kClassId;
    lesson.material.mid = kMid;
    VideoMaterial video;
    video.id = QStringLiteral("900101");
    video.video = videoUrl;
    video.name = QStringLiteral("Unit 3 song");
    lesson.material.videos = {video};

    // The classroom window the panels open over: the first window of a process pays for fonts and
    // the window system's set-up, which no panel of a running lesson does.
    QWidget classroom;
    classroom.resize(1200, 700);
    classroom.show();
    if (!QTest::qWaitForWindowExposed(&classroom))
        return 1;

    bool ok = true;
    const auto report = [&ok](const char* figure, double stall) {
        if (stall < 0) {
            ok = false;
            return;
        }
        std::printf("%s longest gui stall: %.1f ms\n", figure, stall);
        std::fflush(stdout);
    };

    // ---- the teacher's Audio panel ----
    TeacherAudioListWidget audio;
    const double panel = longestStall(
        "audio panel",
        [&] {
            audio.setData(kMid, audioUrls, {QStringLiteral("Listen"), QStringLiteral("Sing")});
            audio.show();
        },
        [&] { return audio.isVisible() && audio.listWidget()->count() == 2; });
    report("audio panel open", panel);
    auto* row
        = qobject_cast<ListItemTeacherAudio*>(audio.listWidget()->itemWidget(audio.listWidget()->item(0)));
    if (!row)
        return 1;
    const double rowPlay = longestStall(
        "audio row play", [&] { row->findChild<QPushButton*>(QStringLiteral("btnPlay"))->click(); },
        [&] { return row->player() && row->player()->position() > 300; });
    report("audio row play (first player)", rowPlay);
    audio.close();

    // ---- the teacher's teaching video ----
    QPointer<TeacherVideoPlayerWidget> teacherPlayer;
    const double teacherVideo = longestStall(
        "teacher video",
        [&] {
            teacherPlayer = new TeacherVideoPlayerWidget(nullptr);
            teacherPlayer->setAttribute(Qt::WA_DeleteOnClose);
            teacherPlayer->open(lesson, video, videoFile, QString(), QString());
            teacherPlayer->show();
        },
        [&] { return teacherPlayer && teacherPlayer->player()->position() > 300; });
    report("teacher video open and play", teacherVideo);
    if (teacherPlayer)
        teacherPlayer->close();

    // ---- the student's player of the teacher's video ----
    StudentVideoControlUtil follower;
    follower.setClassInfo(lesson);
    follower.setLesson(testLesson(kStudent, false));
    const double studentVideo = longestStall(
        "student video",
        [&] {
            const ImMsgInfo teacher = TestSupport::verifiedSender(kTeacher);
            follower.slot_receiveVideoControl(teacher, order(ProtocolVideoControl::VIDEO_INIT, videoUrl));
            follower.slot_receiveVideoControl(teacher, order(ProtocolVideoControl::VIDEO_PLAY, videoUrl));
        },
        [&] { return follower.player() && follower.player()->player()->position() > 300; });
    report("student video open and play", studentVideo);
    if (follower.player())
        follower.player()->close();

    // ---- reference: a player made the toolkit's way, every window sink in its search ----
    if (kmsRank > 0) {
        GstPluginFeature* kms = gst_registry_lookup_feature(gst_registry_get(), "kmssink");
        gst_plugin_feature_set_rank(kms, guint(kmsRank));
        gst_object_unref(kms);
    }
    QMediaPlayer* bare = nullptr;
    const double reference = longestStall(
        "bare player", [&] { bare = new QMediaPlayer; }, [&] { return bare != nullptr; });
    delete bare;
    report("player with the toolkit's own sink search", reference);
    if (reference > 0) {
        for (const auto& figure : {std::make_pair("audio panel open", panel),
                 std::make_pair("audio row play (first player)", rowPlay),
                 std::make_pair("teacher video open and play", teacherVideo),
                 std::make_pair("student video open and play", studentVideo)}) {
            if (figure.second >= 0)
                std::printf("%s longest gui stall ratio: %.3fx the toolkit's own sink search\n", figure.first,
                    figure.second / reference);
        }
    }
    if (ZoStrovaMgr::instance()->engine())
        ZoStrovaMgr::instance()->engine()->release();
    return ok ? 0 : 1;
}
