// The student's side of the teacher's teaching video: the follower obeys the lesson's teacher only
// and opens a player only for one of the lesson's videos; the player plays the downloaded copy,
// starts by itself 4000 ms after its ready message, ignores a second play, and gives the
// microphone back as it was when it closes.

#include "biz/httpapi/entity/classinfoentity.h"
#include "live/liveengine.h"
#include "mgr/http/httpmgr.h"
#include "mgr/http/networkdownloadreplyholder.h"
#include "mgr/zostrovamgr.h"
#include "standin-server/standinfiles.h"
#include "support/memberlistbuilder.h"
#include "support/messagecapture.h"
#include "support/signedinstudent.h"
#include "support/silenttransport.h"
#include "support/testlesson.h"
#include "support/testsupport.h"
#include "support/verifiedsender.h"
#include "utility/pathutil.h"
#include "utility/userlist.h"
#include "utility/widget/dialogframe.h"
#include "utility/widget/promptmessagewidget.h"
#include "widget/student/studentclasswidget.h"
#include "widget/student/studentvideocontrolutil.h"
#include "widget/student/studentvideoplayerwidget.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
const QString kClassId = QStringLiteral("9001");
const QString kMid = QStringLiteral("79001");
const QString kTeacher = QStringLiteral("20001");
const QString kStudent = QStringLiteral("10001");
const QString kVideoId = QStringLiteral("9001ab");
const QString kVideoUrl = QStringLiteral("http://127.0.0.1:9/files/media/9001_1.webm");
constexpr int kWait = 15000;

ImMsgInfo from(const QString& uid)
{
    return TestSupport::verifiedSender(uid);
}

ProtocolVideoControl order(
    int type, const QString& classId = kClassId, const QString& mid = kMid, const QString& videoId = kVideoId)
{
    ProtocolVideoControl protocol;
    protocol.type = type;
    protocol.classid = classId;
    protocol.mid = mid;
    protocol.videoid = videoId;
    protocol.video = kVideoUrl;
    return protocol;
}

int countOf(const MessageCapture& log, const QString& text)
{
    int count = 0;
    for (const QString& line : log.messages())
        count += line.contains(text) ? 1 : 0;
    return count;
}
} // namespace

class TestStudentVideo : public QObject
{
    Q_OBJECT
private:
    ClassInfoEntity m_info;

    LiveEngine* engine() const { return ZoStrovaMgr::instance()->engine(); }

private slots:
    void initTestCase()
    {
        qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
        QVERIFY(TestSupport::resetUserFolders());
        HttpMgr::instance()->init();
        SignedInStudent::signIn(kStudent, kClassId);
        MemberListBuilder().classId(kClassId).teacher(kTeacher).student(kStudent).own().fill();
        ZoLiveInitParams params;
        params.userId = kStudent;
        ZoStrovaMgr::instance()->init(params);
        QTRY_VERIFY_WITH_TIMEOUT(engine() && engine()->isInitialized(), kWait);

        m_info.class_id = kClassId;
        m_info.material.mid = kMid;
        VideoMaterial video;
        video.id = kVideoId;
        video.video = kVideoUrl;
        video.name = QStringLiteral("Unit 3 song");
        m_info.material.videos = {video};
        // The lesson's video downloaded in advance, as the class page does.
        QFile file(
            NetWorkDownloadReplyHolder::getFinalFilePath(kVideoUrl, PathUtil::getDownloadResourceDir()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(StandInFiles::lessonMedia().video);
    }

    void cleanupTestCase()
    {
        if (engine())
            engine()->release();
    }

    // Which VIDEO_INIT opens a player: only the lesson's teacher's, for one of the lesson's videos
    // (video id in any letter case); a refused one keeps no player, so a later play finds none.
    void opensOnlyTheTeachersVideoOfTheLesson_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<ProtocolVideoControl>("init");
        QTest::addColumn<bool>("opened");
        QTest::newRow("the teacher's") << kTeacher << order(5) << true;
        QTest::newRow("video id in other case")
            << kTeacher << order(5, kClassId, kMid, kVideoId.toUpper()) << true;
        QTest::newRow("a student's") << kStudent << order(5) << false;
        QTest::newRow("a stranger's") << QStringLiteral("66666") << order(5) << false;
        QTest::newRow("another lesson") << kTeacher << order(5, QStringLiteral("9002")) << false;
        QTest::newRow("another material") << kTeacher << order(5, kClassId, QStringLiteral("7x")) << false;
        QTest::newRow("a video the lesson lacks")
            << kTeacher << order(5, kClassId, kMid, QStringLiteral("nope")) << false;
    }
    void opensOnlyTheTeachersVideoOfTheLesson()
    {
        QFETCH(QString, sender);
        QFETCH(ProtocolVideoControl, init);
        QFETCH(bool, opened);
        StudentVideoControlUtil follower;
        follower.setClassInfo(m_info);
        follower.setLesson(testLesson(kStudent, false));
        follower.slot_receiveVideoControl(from(sender), init);
        QCOMPARE(follower.player() != nullptr, opened);
        follower.slot_receiveVideoControl(from(kTeacher), order(1));
        if (!opened) {
            QVERIFY(!engine()->isLocalAudioHeld());
            return;
        }
        QVERIFY(follower.player()->didVideoPlayMsgReceived());
        QVERIFY(follower.player()->isVisible());
        follower.slot_receiveVideoControl(from(kTeacher), order(4));
        QTRY_VERIFY_WITH_TIMEOUT(!follower.player(), kWait);
        QVERIFY(!engine()->isLocalAudioHeld());
    }

    // Without the teacher's play the player starts by itself 4000 ms after its ready message and
    // holds the microphone back; the teacher's play arriving afterwards changes nothing; its
    // finish closes the player and the microphone is as it was before the video (closed here).
    void startsByItselfAndIgnoresALatePlay()
    {
        engine()->muteLocalAudio(true);
        MessageCapture log;
        StudentVideoControlUtil follower;
        follower.setClassInfo(m_info);
        follower.setLesson(testLesson(kStudent, false));
        follower.slot_receiveVideoControl(from(kTeacher), order(5));
        QPointer<StudentVideoPlayerWidget> player = follower.player();
        QVERIFY(player);
        QCOMPARE(countOf(log, QStringLiteral("type:VIDEO_STUDENT_READY")), 1);
        QSignalSpy plays(&player->mediaUtil(), &MediaWithAgoraMixingControlUtil::signal_onPlay);
        QTest::qWait(StudentVideoPlayerWidget::kSelfStartMs - 1000);
        QVERIFY(!player->didVideoPlayMsgReceived());
        QCOMPARE(plays.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(plays.count(), 1, 3000);
        QVERIFY(log.contains(QStringLiteral("onplay:didVideoPlayMsgReceived not, play it myself")));
        QVERIFY(engine()->isLocalAudioHeld());
        QTRY_VERIFY_WITH_TIMEOUT(player->player()->position() > 0, kWait);

        follower.slot_receiveVideoControl(from(kTeacher), order(1));
        QCOMPARE(plays.count(), 1);
        QVERIFY(log.contains(QStringLiteral("onplay:didVideoPlayMsgReceived is already true")));

        follower.slot_receiveVideoControl(from(kTeacher), order(2));
        QVERIFY(player->mediaUtil().isPaused());
        QVERIFY(!engine()->isLocalAudioHeld());
        follower.slot_receiveVideoControl(from(kTeacher), order(3));
        QVERIFY(!player->mediaUtil().isPaused());
        QVERIFY(engine()->isLocalAudioHeld());

        // The teacher's orders naming another lesson reach no player.
        follower.slot_receiveVideoControl(from(kTeacher), order(2, QStringLiteral("9002")));
        QVERIFY(!player->mediaUtil().isPaused());
        follower.slot_receiveVideoControl(from(kTeacher), order(4, QStringLiteral("9002")));
        QVERIFY(follower.player() && player->isVisible());

        follower.slot_receiveVideoControl(from(kTeacher), order(4, kClassId, kMid, QStringLiteral("other")));
        QVERIFY(player);
        follower.slot_receiveVideoControl(from(kTeacher), order(4));
        QTRY_VERIFY_WITH_TIMEOUT(!player, kWait);
        QVERIFY(!follower.player());
        QVERIFY(!engine()->isLocalAudioHeld());
        QVERIFY(engine()->isLocalAudioMuted());
        engine()->muteLocalAudio(false);
    }

    // The player is framed by the program (header with its title and a close button, nothing of the
    // system's) and the close button ends it while the video plays: the player goes and the
    // microphone is given back.
    void closeButtonEndsThePlayingVideo()
    {
        StudentVideoControlUtil follower;
        follower.setClassInfo(m_info);
        follower.setLesson(testLesson(kStudent, false));
        follower.slot_receiveVideoControl(from(kTeacher), order(5));
        follower.slot_receiveVideoControl(from(kTeacher), order(1));
        QPointer<StudentVideoPlayerWidget> player = follower.player();
        QVERIFY(player);
        QVERIFY(QTest::qWaitForWindowExposed(player));
        QTRY_VERIFY_WITH_TIMEOUT(player->player()->position() > 0, kWait);
        QVERIFY(engine()->isLocalAudioHeld());
        DialogFrame* frame = DialogFrame::of(player);
        QVERIFY2(frame, "the player has no frame of the program's own");
        QVERIFY(frame->closeButton()->isVisible());
        QCOMPARE(frame->titleLabel()->text(), player->windowTitle());
        QTest::mouseClick(frame->closeButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!player, kWait);
        QVERIFY(!follower.player());
        QVERIFY(!engine()->isLocalAudioHeld());
    }

    // The class page hands its follower itself: the player opens on the page's screen, closes
    // when the page says the teacher went (the microphone given back), and its closing prompt
    // shows on the page.
    void thePlayerBelongsToItsClassPage()
    {
        StudentClassWidget page(nullptr, std::make_unique<SilentTransport>());
        page.resize(800, 600);
        page.show();
        StudentVideoControlUtil* follower = page.videoControl();
        follower->setClassInfo(m_info);
        follower->setLesson(testLesson(kStudent, false));
        follower->slot_receiveVideoControl(from(kTeacher), order(5));
        QPointer<StudentVideoPlayerWidget> player = follower->player();
        QVERIFY(player);
        QCOMPARE(player->screen(), page.screen());
        follower->slot_receiveVideoControl(from(kTeacher), order(1));
        QVERIFY(engine()->isLocalAudioHeld());

        emit page.signal_teacher_offline();
        QVERIFY(player && !player->isVisible()); // at once, not when the video ends
        QTRY_VERIFY_WITH_TIMEOUT(!player, kWait);
        QVERIFY(!engine()->isLocalAudioHeld());
        QStringList prompts;
        for (const promptMessageWidget* prompt : page.findChildren<promptMessageWidget*>())
            prompts << prompt->text();
        QVERIFY2(prompts.contains(QStringLiteral("教学视频播放结束")), qPrintable(prompts.join(", ")));
    }
};

QTEST_MAIN(TestStudentVideo)
#include "test_studentvideo.moc"
