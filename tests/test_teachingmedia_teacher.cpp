// The teacher's teaching media: the video player's wait for the students' ready marks in
// synchronised mode (or its own start in local mode), and the material lists: one audio row
// playing at a time, a download that replaces its row, names and empty lists.

#include "biz/httpapi/entity/classinfoentity.h"
#include "mgr/http/httpmgr.h"
#include "mgr/http/networkdownloadreplyholder.h"
#include "mgr/singleton.h"
#include "mgr/teachercurrentuser.h"
#include "session/teacher/membervideocapabilities.h"
#include "standin-server/standinapi.h"
#include "standin-server/standinfiles.h"
#include "support/memberlistbuilder.h"
#include "support/messagecapture.h"
#include "support/standinclient.h"
#include "support/testsupport.h"
#include "utility/pathutil.h"
#include "utility/userlist.h"
#include "utility/widget/dialogframe.h"
#include "utility/widget/mediaplayer.h"
#include "widget/teacher/listitemteacheraudio.h"
#include "widget/teacher/listitemteachervideo.h"
#include "widget/teacher/teacheraudiolistwidget.h"
#include "widget/teacher/teachervideolistwidget.h"
#include "widget/teacher/teachervideoplayerwidget.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kClassId = QStringLiteral("9001");
const QString kMid = QStringLiteral("79001");
const QString kTeacher = QStringLiteral("20001");
constexpr int kWait = 15000;

// The teacher and students s1 and s2; each student in the channel or not, able to play locally or
// not.
void setMembers(bool inChannel, bool s2Capable)
{
    MemberListBuilder members;
    members.classId(kClassId).teacher(kTeacher).own();
    for (const char* uid : {"s1", "s2"}) {
        UserInfo student;
        student.uid = QLatin1String(uid);
        student.userType = 1;
        student.isInChannel = inChannel;
        student.videoLocalPlayCapability = student.uid == QLatin1String("s2") && !s2Capable ? 0 : 1;
        members.member(student);
    }
    members.fill();
}

int countOf(const MessageCapture& log, const QString& text)
{
    int count = 0;
    for (const QString& line : log.messages())
        count += line.contains(text) ? 1 : 0;
    return count;
}

ProtocolVideoControl ready()
{
    ProtocolVideoControl protocol;
    protocol.type = ProtocolVideoControl::VIDEO_STUDENT_READY;
    protocol.classid = kClassId;
    return protocol;
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}
} // namespace

class TestTeachingMedia : public QObject
{
    Q_OBJECT
private:
    StandInApi m_api;
    QTemporaryDir m_dir;
    QString m_video;
    // The lesson's roster the player asks about the students, as the teacher's class page hands it.
    MemberVideoCapabilities m_roster {[] { return kClassId; }};

    ClassInfoEntity lesson() const
    {
        ClassInfoEntity info;
        info.class_id = kClassId;
        info.material.mid = kMid;
        return info;
    }

    QString mediaUrl(const QString& name) const
    {
        return m_api.origin() + QStringLiteral("/files/media/") + name;
    }

    template <typename Row> Row* rowAt(const MaterialListFrame& list, int index)
    {
        return qobject_cast<Row*>(list.listWidget()->itemWidget(list.listWidget()->item(index)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(TestSupport::resetUserFolders());
        HttpMgr::instance()->init();
        QVERIFY(StandInClient::start(m_api));
        TeacherLoginDataEntity me;
        me.id = kTeacher;
        Singleton<TeacherCurrentUser>::instance()->setLoginData(me);
        QVERIFY(m_dir.isValid());
        m_video = m_dir.filePath(QStringLiteral("lesson.webm"));
        QVERIFY(writeFile(m_video, StandInFiles::lessonMedia().video));
    }

    // Synchronised mode (every student in the channel can play locally) waits for the students'
    // ready marks, at most five one-second ticks; local mode starts by itself after 200 ms and
    // tells the students nothing. A ready mark after the start leaves the video playing; closing
    // finishes the students' video and clears the marks. A player given no roster plays locally.
    void waitsForTheStudentsReadyMarks_data()
    {
        QTest::addColumn<bool>("inChannel");
        QTest::addColumn<bool>("s2Capable");
        QTest::addColumn<QStringList>("readyUids");
        QTest::addColumn<bool>("synchronised");
        QTest::addColumn<bool>("waitsAllTicks");
        QTest::addColumn<bool>("withRoster");
        QTest::newRow("two ready students")
            << true << true << QStringList {"s1", "s1", "s2"} << true << false << true;
        QTest::newRow("one silent student") << true << true << QStringList {"s1"} << true << true << true;
        QTest::newRow("no student in the channel") << false << true << QStringList() << true << true << true;
        QTest::newRow("one incapable student") << true << false << QStringList() << false << false << true;
        QTest::newRow("no roster") << true << true << QStringList {"s1", "s2"} << false << false << false;
    }
    void waitsForTheStudentsReadyMarks()
    {
        QFETCH(bool, inChannel);
        QFETCH(bool, s2Capable);
        QFETCH(QStringList, readyUids);
        QFETCH(bool, synchronised);
        QFETCH(bool, waitsAllTicks);
        QFETCH(bool, withRoster);
        setMembers(inChannel, s2Capable);
        MessageCapture log;
        QPointer<TeacherVideoPlayerWidget> player
            = new TeacherVideoPlayerWidget(withRoster ? &m_roster : nullptr);
        player->setAttribute(Qt::WA_DeleteOnClose);
        VideoMaterial video;
        video.id = QStringLiteral("900101");
        QElapsedTimer clock;
        clock.start();
        player->open(lesson(), video, m_video, QString(), QString());
        player->show();
        QCOMPARE(player->isSynchronised(), synchronised);
        QCOMPARE(countOf(log, QStringLiteral("type:VIDEO_INIT")), synchronised ? 1 : 0);
        for (const QString& uid : readyUids)
            player->slot_receiveVideoControl(ImMsgInfo {QString(), uid}, ready());
        if (readyUids.count(QStringLiteral("s1")) > 1)
            QVERIFY(log.contains(QStringLiteral("uid:s1 is already ready for playing")));
        if (!withRoster)
            QVERIFY(log.contains(QStringLiteral("classWidget is null")));

        if (synchronised && !waitsAllTicks) {
            QVERIFY(player->mediaUtil().isPlaying());
        } else if (waitsAllTicks) {
            QTRY_COMPARE_WITH_TIMEOUT(player->loadingCount(), 4, kWait);
            QVERIFY(!player->mediaUtil().isPlaying());
            QTRY_VERIFY_WITH_TIMEOUT(player->mediaUtil().isPlaying(), kWait);
            QVERIFY2(clock.elapsed() >= 4500, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(log.contains(QStringLiteral("loading timer's up")));
            // The silent student answering late leaves the video playing.
            player->slot_receiveVideoControl(ImMsgInfo {QString(), QStringLiteral("s2")}, ready());
            QVERIFY(player->mediaUtil().isPlaying() && !player->mediaUtil().isPaused());
        } else {
            QVERIFY(!player->mediaUtil().isPlaying());
            QTRY_VERIFY_WITH_TIMEOUT(player->mediaUtil().isPlaying(), 3000);
        }
        QCOMPARE(countOf(log, QStringLiteral("type:VIDEO_PLAY")), synchronised ? 1 : 0);
        QTRY_VERIFY_WITH_TIMEOUT(player->player()->position() > 0, kWait);

        player->close();
        QTRY_VERIFY_WITH_TIMEOUT(!player, kWait);
        QCOMPARE(countOf(log, QStringLiteral("type:VIDEO_FINISHED")), synchronised ? 1 : 0);
        QVERIFY(!UserList::instance()->getVideoReadyForPlaying(QStringLiteral("s1")));
    }

    // The player is framed by the program (no system title bar) and its own close button ends it
    // while the video plays.
    void closeButtonEndsThePlayingVideo()
    {
        setMembers(true, true);
        QPointer<TeacherVideoPlayerWidget> player = new TeacherVideoPlayerWidget(nullptr);
        player->setAttribute(Qt::WA_DeleteOnClose);
        VideoMaterial video;
        video.id = QStringLiteral("900101");
        player->open(lesson(), video, m_video, QString(), QString());
        player->show();
        QVERIFY(QTest::qWaitForWindowExposed(player));
        QTRY_VERIFY_WITH_TIMEOUT(player->player()->position() > 0, kWait);
        DialogFrame* frame = DialogFrame::of(player);
        QVERIFY2(frame, "the player has no frame of the program's own");
        QVERIFY(player->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(frame->closeButton()->isVisible());
        QCOMPARE(frame->titleLabel()->text(), player->windowTitle());
        // The picture lies below the header.
        const QWidget* picture = player->findChild<QWidget*>(QStringLiteral("videoWidget"));
        QVERIFY(picture && picture->geometry().top() >= DialogFrame::kHeaderHeight);
        QTest::mouseClick(frame->closeButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!player, kWait);
    }

    // Pressing play on row B while row A plays resets A (time, slider, grey name) and plays B. A
    // player exists only while a row plays: none when the list opens, then the playing row's
    // alone; the reset row's goes, and the last goes when the list closes.
    void playingAnotherRowResetsThePlayingOne()
    {
        const QStringList urls {mediaUrl(QStringLiteral("a.wav")), mediaUrl(QStringLiteral("b.wav"))};
        for (const QString& url : urls)
            QVERIFY(writeFile(
                TeacherAudioListWidget::materialFilePath(kMid, url), StandInFiles::toneWav(3000, 440)));
        TeacherAudioListWidget list;
        list.setData(kMid, urls, {QStringLiteral("Listen"), QStringLiteral("Sing")});
        list.show();
        auto* a = rowAt<ListItemTeacherAudio>(list, 0);
        auto* b = rowAt<ListItemTeacherAudio>(list, 1);
        QVERIFY(a && b);
        auto* nameA = a->findChild<QLabel*>(QStringLiteral("labelName"));
        auto* nameB = b->findChild<QLabel*>(QStringLiteral("labelName"));
        QCOMPARE(nameA->text(), QStringLiteral("Listen"));
        QCOMPARE(list.findChildren<MediaPlayer*>().size(), 0);

        QTest::mouseClick(a->findChild<QPushButton*>(QStringLiteral("btnPlay")), Qt::LeftButton);
        QVERIFY(a->controller().isPlaying());
        QVERIFY(nameA->styleSheet().contains(QStringLiteral("#ff8278")));
        QCOMPARE(list.listWidget()->currentRow(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(a->findChild<QSlider*>(QStringLiteral("sliderMedia"))->value() > 1, kWait);
        QCOMPARE(list.findChildren<MediaPlayer*>().size(), 1);
        QVERIFY(a->player());

        QTest::mouseClick(b->findChild<QPushButton*>(QStringLiteral("btnPlay")), Qt::LeftButton);
        QVERIFY(!a->controller().isPlaying());
        QVERIFY(nameA->styleSheet().contains(QStringLiteral("#666666")));
        QCOMPARE(a->findChild<QLabel*>(QStringLiteral("labelCurTime"))->text(), QStringLiteral("00:00"));
        QCOMPARE(a->findChild<QSlider*>(QStringLiteral("sliderMedia"))->value(), 1);
        QVERIFY(b->controller().isPlaying());
        QVERIFY(nameB->styleSheet().contains(QStringLiteral("#ff8278")));
        QCOMPARE(list.listWidget()->currentRow(), 1);
        QVERIFY(!a->player() && b->player());
        QTRY_COMPARE(list.findChildren<MediaPlayer*>().size(), 1);
        const QString shots = qEnvironmentVariable("NORVALE_TEST_SCREENSHOTS");
        if (!shots.isEmpty()) {
            QTest::qWait(1200);
            QVERIFY(list.grab().save(QDir(shots).filePath(QStringLiteral("teacher-audio-list.png"))));
        }

        // Closing the list stops the playing row.
        list.close();
        QVERIFY(!b->controller().isPlaying());
        QTRY_COMPARE(list.findChildren<MediaPlayer*>().size(), 0);
    }

    // A file not yet downloaded gets a download row; its download puts a playable row in the same
    // place; the stand-in's answer gives the playable row its length.
    void aDownloadReplacesItsRow()
    {
        const QStringList urls {
            mediaUrl(QStringLiteral("9001_1.wav")), mediaUrl(QStringLiteral("9001_2.ogg"))};
        for (const QString& url : urls)
            QFile::remove(TeacherAudioListWidget::materialFilePath(kMid, url));
        TeacherAudioListWidget list;
        list.setData(kMid, urls, {QStringLiteral("Listen and repeat")});
        list.show();
        auto* waiting = rowAt<ListItemTeacherAudioNotDownloaded>(list, 1);
        QVERIFY(waiting);
        // Fewer names than files: the file's name stands in.
        QCOMPARE(waiting->findChild<QLabel*>(QStringLiteral("labelAudioName"))->text(),
            QStringLiteral("9001_2.ogg"));
        const QString shots = qEnvironmentVariable("NORVALE_TEST_SCREENSHOTS");
        if (!shots.isEmpty())
            QVERIFY(
                list.grab().save(QDir(shots).filePath(QStringLiteral("teacher-audio-list-to-download.png"))));
        QTest::mouseClick(waiting->findChild<QPushButton*>(QStringLiteral("btnDownload")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(rowAt<ListItemTeacherAudio>(list, 1), kWait);
        QCOMPARE(list.listWidget()->count(), 2);
        QVERIFY(rowAt<ListItemTeacherAudioNotDownloaded>(list, 0));
        auto* playable = rowAt<ListItemTeacherAudio>(list, 1);
        QVERIFY(!playable->controller().isPlaying());
        QCOMPARE(
            playable->findChild<QLabel*>(QStringLiteral("labelName"))->text(), QStringLiteral("9001_2.ogg"));
        QTRY_COMPARE_WITH_TIMEOUT(playable->findChild<QLabel*>(QStringLiteral("labelWholeTime"))->text(),
            QStringLiteral("00:08"), kWait);
        QVERIFY(QFile::exists(TeacherAudioListWidget::materialFilePath(kMid, urls.at(1))));
    }

    void emptyListsSaySo_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("text");
        QTest::newRow("audio") << false << "no audio";
        QTest::newRow("video") << true << "no video";
    }
    void emptyListsSaySo()
    {
        QFETCH(bool, video);
        QFETCH(QString, text);
        std::unique_ptr<MaterialListFrame> list;
        if (video) {
            auto* videos = new TeacherVideoListWidget;
            videos->setData(lesson(), {});
            list.reset(videos);
        } else {
            auto* audio = new TeacherAudioListWidget;
            audio->setData(kMid, {}, {});
            list.reset(audio);
        }
        list->show();
        QVERIFY(!list->listWidget()->isVisible());
        bool said = false;
        for (QLabel* label : list->findChildren<QLabel*>())
            said = said || (label->isVisible() && label->text() == text);
        QVERIFY2(said, qPrintable(text));
    }
};

QTEST_MAIN(TestTeachingMedia)
#include "test_teachingmedia_teacher.moc"
