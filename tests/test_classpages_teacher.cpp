// The teacher's and a student's class pages in two processes over one real broker: the teacher's
// page here, signed in to the signalling service and the MQTT broker as the client is; the student
// in the classpeer helper, signed in to the stand-in API with its classroom window started on the
// lesson. The teacher's page turn, stroke and microphone control reach the student's page. With
// NORVALE_TEST_SCREENSHOTS set to a folder, the teacher's page and the student's classroom are saved
// there.

#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "live/liveengine.h"
#include "mgr/http/httpmgr.h"
#include "mgr/singleton.h"
#include "mgr/teachercurrentuser.h"
#include "mgr/zostrovamgr.h"
#include "standin-server/standinapi.h"
#include "support/boarddriver.h"
#include "support/impeer.h"
#include "support/loopbackchannel.h"
#include "support/memberlistbuilder.h"
#include "support/mosquittobroker.h"
#include "support/standinclient.h"
#include "support/testlesson.h"
#include "support/testsupport.h"
#include "utility/userlist.h"
#include "utility/widget/basemainwidget.h"
#include "widget/teacher/listitemteachervideo.h"
#include "widget/teacher/teacherclasswidget.h"
#include "widget/teacher/teachervideolistwidget.h"
#include "widget/teacher/teachervideoplayerwidget.h"
#include "widget/teacher/teachingpopups.h"
#include "widget/teacher/widgetinteractionteacher.h"
#include "widget/widgetcolorpallet.h"
#include "widget/widgetvideoitem.h"
#include "widget/widgetvideoitemlist.h"
#include "widget/widgetwhiteboard.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>
#include <memory>

namespace {
const QString kClassId = QStringLiteral("9001"); // the stand-in's lesson of Ms Lane and two students
// Milliseconds. It bounds the polls of the student's page and most of the waits on the teacher's
// side, while a single question to the helper has its own shorter limit of 5000.
constexpr int kWait = 30000;

// What the student's page shows of itself.
struct StudentState
{
    bool connected = false;
    // Page indexes count from 0, so -1 stands for no answer yet and cannot be taken for the first
    // page.
    int page = -1;
    int teacherStrokes = 0;
    bool micMuted = false;
};

// Counts the units that have both this owner and the kind "stroke". A unit without one of these
// keys reads as an empty string there and is left out. With two strokes of the teacher, one of the
// student and one teacher's unit of another kind, the result for the teacher is 2.
int strokesOf(const QJsonArray& units, const QString& uid)
{
    int count = 0;
    for (const QJsonValue& value : units) {
        const QJsonObject unit = value.toObject();
        if (unit.value("owner").toString() == uid && unit.value("kind").toString() == "stroke")
            ++count;
    }
    return count;
}
} // namespace

// QtTest runs the private slots in the order they are declared, and the tests build on each other:
// the first brings both pages into the lesson, the page turn leaves them on page 1, and the stroke
// test expects that page. Moving or removing a slot changes what the later ones start from.
class TestClassPages : public QObject
{
    Q_OBJECT
private:
    MosquittoBroker m_broker;
    StandInApi m_api;
    ImPeer m_student {QStringLiteral("classpeer")};
    QTemporaryDir m_studentHome;
    // Owns the teacher's page through Qt's parent and child tree, so m_page is a plain pointer
    // that is valid until this is reset.
    std::unique_ptr<QWidget> m_room;
    TeacherClassWidget* m_page = nullptr;
    // The last request id given out. State and video requests share the counter, so no two of them
    // carry the same id.
    int m_states = 0;

    QString teacherUid() const { return StandInApi::demoTeacher().id; }
    QString studentUid() const { return StandInApi::demoStudent().id; }

    // Sends one question to the helper process and waits for its answer. The teacher's uid goes
    // along with it and is used again here to pick the teacher's strokes out of the units that
    // come back.
    StudentState studentState()
    {
        const int id = ++m_states;
        m_student.send(ImPeer::command(QStringLiteral("state"), {{"id", id}, {"uid", teacherUid()}}));
        // Matching on the id keeps a late answer to an earlier question, one that had already run
        // out of time, from being read as the present state.
        const ImPeer::Event event = m_student.waitFor(QStringLiteral("state"), 5000,
            [id](const ImPeer::Event& e) { return e.args.at(0).toInt() == id; });
        StudentState state;
        // An event without a name counts as no answer. The defaults are returned, so a poll that
        // waits for connected or for a page simply tries again.
        if (event.name.isEmpty())
            return state;
        // Two separate flags of the answer must both be set before the student counts as
        // connected.
        state.connected = event.args.at(3).toBool() && event.args.at(5).toBool();
        state.teacherStrokes = strokesOf(event.args.at(4).toArray(), teacherUid());
        state.page = event.args.at(6).toInt();
        state.micMuted = event.args.at(7).toBool();
        return state;
    }

    // Asks the student's page again and again (bounded) until its state passes.
    bool studentReaches(const std::function<bool(const StudentState&)>& pass)
    {
        // The deadline is looked at after each try, so the condition is tested at least once. A
        // try that starts just before the end can still take its own 5 seconds, which puts the
        // longest wait a little over kWait.
        QDeadlineTimer deadline(kWait);
        do {
            if (pass(studentState()))
                return true;
            // qWait keeps this process's event loop running between tries, so the teacher's page
            // can go on handling its timers and network traffic while the student is being asked.
            QTest::qWait(100);
        } while (!deadline.hasExpired());
        return false;
    }

    // The teacher's video as the student follows it.
    struct StudentVideo
    {
        bool open = false;
        bool playing = false;
        bool paused = false;
        // Starts below zero, so a check for position > 0 fails both without an answer and on a
        // video that has not moved from its start.
        double position = -1;
        QString videoId;
        bool micHeld = false;
        bool saved = false;
    };

    // Works like studentState, with the same id counter and time limit. The optional path travels
    // with the request; the screenshot step passes one and reads the outcome from saved.
    StudentVideo studentVideo(const QString& savePath = QString())
    {
        const int id = ++m_states;
        m_student.send(ImPeer::command(QStringLiteral("video"), {{"id", id}, {"path", savePath}}));
        const ImPeer::Event event = m_student.waitFor(QStringLiteral("video"), 5000,
            [id](const ImPeer::Event& e) { return e.args.at(0).toInt() == id; });
        StudentVideo video;
        if (event.name.isEmpty())
            return video;
        video.open = event.args.at(1).toBool();
        video.playing = event.args.at(2).toBool();
        video.paused = event.args.at(3).toBool();
        video.position = event.args.at(4).toDouble();
        video.videoId = event.args.at(5).toString();
        video.micHeld = event.args.at(6).toBool();
        video.saved = event.args.at(7).toBool();
        return video;
    }

    // Each try asks afresh, and the condition sees one whole answer. Flags joined in a condition
    // must therefore be true at the same moment, not one after another.
    bool studentVideoReaches(const std::function<bool(const StudentVideo&)>& pass)
    {
        QDeadlineTimer deadline(kWait);
        do {
            if (pass(studentVideo()))
                return true;
            QTest::qWait(100);
        } while (!deadline.hasExpired());
        return false;
    }

    ClassInfoEntity lessonInfo() const
    {
        // The address comes from the running API, so this is called after initTestCase has started
        // it.
        const QString pdf = m_api.origin() + QStringLiteral("/files/courseware/9001.pdf");
        ClassInfoEntity info;
        info.class_id = kClassId;
        info.class_type = QStringLiteral("1");
        info.agorainfo.sig_key = QStringLiteral("teacher-signalling-key");
        info.agorainfo.media_key = QStringLiteral("media");
        info.material.mid = QStringLiteral("79001"); // the stand-in's material of the lesson
        VideoMaterial video; // the stand-in's teaching video of the lesson
        // The same id is expected back from the student's player later, which shows that the
        // student opened this very video.
        video.id = QStringLiteral("900101");
        video.video = m_api.origin() + QStringLiteral("/files/media/9001_1.webm");
        video.pic = m_api.origin() + QStringLiteral("/files/pic/9001.png");
        video.name = QStringLiteral("Unit 3: At the Zoo song");
        // One video makes one row, so the video test can take item 0 of the list.
        info.material.videos = {video};
        info.material.mainurl = pdf;
        info.material.backurl = pdf;
        info.material.tch_mainurl = m_api.origin() + QStringLiteral("/files/courseware/9001_tch.pdf");
        return info;
    }

    // Set just before rowIsSideBySide returns false and not cleared on success, so it has a
    // meaning only after a failed check.
    QString m_rowFault;

    // A video row shows its picture, its name and its button side by side, none over another and
    // all inside the row, the button on a see-through background (its picture only).
    bool rowIsSideBySide(QWidget* row, const char* buttonName)
    {
        // The parts may sit at different depths inside the row. Mapping each one's top left corner
        // to the row puts all the rectangles in the same coordinates, so they can be compared.
        const auto rectOf = [row](const QWidget* widget) {
            return QRect(widget->mapTo(row, QPoint(0, 0)), widget->size());
        };
        const auto* thumb = row->findChild<QWidget*>(QStringLiteral("widgetThumb"));
        const auto* name = row->findChild<QLabel*>(QStringLiteral("labelName"));
        const auto* button = row->findChild<QPushButton*>(QLatin1String(buttonName));
        // Checked before any rectangle is taken, because rectOf uses its widget without a null
        // check.
        if (!thumb || !name || !button) {
            m_rowFault = QStringLiteral("a part of the row is missing");
            return false;
        }
        // The order gives the numbers in the fault text: 0 is the picture, 1 the name, 2 the
        // button.
        const QRect parts[] = {rectOf(thumb), rectOf(name), rectOf(button)};
        for (int i = 0; i < 3; ++i) {
            if (!row->rect().contains(parts[i])) {
                m_rowFault = QStringLiteral("part %1 leaves the row").arg(i);
                return false;
            }
            // Starting at i + 1 tests each pair once: 0 with 1, 0 with 2, 1 with 2. Parts that
            // merely touch pass: one at x 0 with width 50 covers pixels 0 to 49, so a neighbour
            // starting at 50 does not intersect it.
            for (int j = i + 1; j < 3; ++j) {
                if (parts[i].intersects(parts[j])) {
                    m_rowFault = QStringLiteral("parts %1 and %2 overlap").arg(i).arg(j);
                    return false;
                }
            }
        }
        // This compares the text of the style sheet, including the single space after the colon.
        // The same style written another way would fail here.
        if (!button->styleSheet().contains(QLatin1String("background: transparent"))) {
            m_rowFault = QStringLiteral("the button has a background: ") + button->styleSheet();
            return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(TestSupport::resetUserFolders());
        QVERIFY(m_studentHome.isValid());
        // Set before the live engine is initialised further down.
        qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
        QVERIFY(StandInClient::start(m_api));
        m_broker.setOpen(true);
        QString error;
        QVERIFY2(m_broker.start(&error), qPrintable(error));
        m_broker.exportToEnvironment();

        // The teacher signed in as the lobby leaves it: login record, web session, transports, engine.
        TeacherLoginDataEntity me;
        // The same uid goes into the login record, the MQTT client, the engine and the member
        // list. It is also the owner by which the student's side is asked for the teacher's
        // strokes.
        me.id = teacherUid();
        Singleton<TeacherCurrentUser>::instance()->setLoginData(me);
        HttpMgr::instance()->init();
        HttpMgr::instance()->setPhpSessionId(QStringLiteral("teacher-session"));
        Singleton<AgoraIMSdk>::instance()->init();
        Singleton<MqttImSdk>::instance()->init(teacherUid());
        // The factory is handed over before ZoStrovaMgr is initialised and before the page starts
        // the class.
        LiveEngine::instance()->setChannelFactory(
            LoopbackChannel::factory(std::make_shared<LoopbackChannel::Shared>()));
        ZoLiveInitParams params;
        params.userId = teacherUid();
        ZoStrovaMgr::instance()->init(params);

        // The later tests look the student up by uid, in the user list and in the video list, so
        // both members are entered before the class starts.
        MemberListBuilder()
            .classId(kClassId)
            .teacher(teacherUid(), StandInApi::demoTeacher().nickname)
            .student(studentUid(), StandInApi::demoStudent().nickname)
            .fill();
    }

    void cleanupTestCase()
    {
        // The guards here let the cleanup run after a test that stopped early, when the helper may
        // not have reported ready or the page may not exist.
        if (!m_student.events(QStringLiteral("ready")).isEmpty()) {
            m_student.send(ImPeer::command(QStringLiteral("leave")));
            // The student gets up to 10 seconds to leave the lesson by itself before its process
            // is stopped.
            m_student.waitFor(QStringLiteral("left"), 10000);
            m_student.stop();
        }
        // The page has to shut down while it still exists, since resetting m_room deletes it as a
        // child. The engine and the MQTT client, which the page works with, are let go after it.
        if (m_page)
            m_page->destoryMode();
        m_room.reset();
        if (LiveEngine* engine = ZoStrovaMgr::instance()->engine())
            engine->release();
        Singleton<MqttImSdk>::instance()->destory();
    }

    void bothPagesEnterTheLesson()
    {
        m_room = std::make_unique<QWidget>();
        m_room->resize(1028, 652);
        auto* layout = new QVBoxLayout(m_room.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_page = new TeacherClassWidget(m_room.get());
        layout->addWidget(m_page);
        m_page->init();
        // Two lesson ids are set, which is why two successful topic joins are awaited below.
        m_page->setClassIdList({kClassId, QStringLiteral("9002")});
        m_room->show();
        // Both spies are in place before StartClass, so a signal sent during that call is counted
        // as well.
        QSignalSpy inChannel(Singleton<AgoraIMSdk>::instance(), &AgoraIMSdk::signal_onChannelJoined);
        QSignalSpy inTopics(Singleton<MqttImSdk>::instance(), &MqttImSdk::signal_joinChannelSuccess);
        m_page->StartClass(nullptr, signedInLesson(true), lessonInfo(), false);
        // The count must be exactly 2; a third join would keep the condition false until the time
        // is up.
        QTRY_VERIFY_WITH_TIMEOUT(!inChannel.isEmpty() && inTopics.count() == 2, kWait);
        // A page count above zero shows that the courseware has arrived on the board, which the
        // page turn later needs.
        QTRY_VERIFY_WITH_TIMEOUT(m_page->getWhiteBoard()->pageCount() > 0, kWait);

        // The student: its own home (settings, logs), the same servers.
        QVERIFY2(m_student.start(TestSupport::environmentWithHome(m_studentHome.path())),
            qPrintable(m_student.errors()));
        m_student.send(ImPeer::command(QStringLiteral("enter"),
            {{"account", StandInApi::demoStudent().username},
                {"password", StandInApi::demoStudent().password}, {"classId", kClassId}}));
        // The first argument tells whether the sign-in and entry worked; the third is printed as
        // the reason when they did not.
        const ImPeer::Event entered = m_student.waitFor(QStringLiteral("entered"), kWait);
        QVERIFY2(entered.args.at(0).toBool(),
            qPrintable(entered.args.at(2).toString() + " / " + m_student.errors().right(3000)));
        QVERIFY2(studentReaches([](const StudentState& s) { return s.connected && s.page == 0; }),
            qPrintable(m_student.errors().right(3000)));
        // A starting point for the microphone test: a muted state seen later is then a change and
        // not how the student began.
        QVERIFY(!studentState().micMuted);
    }

    // The teacher's microphone button on the student's tile takes the student's microphone and
    // gives it back.
    void theTeachersMicrophoneControlReachesTheStudent()
    {
        // The student's arrival is played by hand: the user list is marked first, then the page's
        // slot is called directly, and after that the tile is looked up.
        UserList::instance()->setIsInChannel(studentUid(), true);
        m_page->slot_onChannelUserJoined(studentUid());
        WidgetVideoItem* tile = m_page->getVideoList()->getWidgetByUid(studentUid());
        QVERIFY(tile);
        auto* microphone = tile->findChild<QPushButton*>(QStringLiteral("btnAudio"));
        QVERIFY(microphone && microphone->isEnabled());
        microphone->click();
        QVERIFY(studentReaches([](const StudentState& s) { return s.micMuted; }));
        // The teacher's own record of the student has to follow too: 8 while the microphone is
        // taken and 0 once the second click on the same button has given it back.
        QCOMPARE(UserList::instance()->findUserByUid(studentUid()).disabledFunctions, 8);
        microphone->click();
        QVERIFY(studentReaches([](const StudentState& s) { return !s.micMuted; }));
        QCOMPARE(UserList::instance()->findUserByUid(studentUid()).disabledFunctions, 0);
    }

    void theTeachersPageTurnReachesTheStudent()
    {
        // The board goes from page 0 to page 1. The teacher's own page is awaited first, so a
        // failure there is told apart from one on the way to the student.
        m_page->getWhiteBoard()->on_btnNextPage_clicked();
        QTRY_COMPARE_WITH_TIMEOUT(m_page->getWhiteBoard()->currentPage(), 1, kWait);
        QVERIFY(studentReaches([](const StudentState& s) { return s.page == 1; }));
    }

    void theTeachersStrokeReachesTheStudent()
    {
        WidgetWhiteBoard* board = m_page->getWhiteBoard();
        // The pen button is pressed only when the board is not in pen mode yet.
        if (!board->isPenMode())
            board->on_btnPen_clicked();
        BoardDriver::drawStroke(board, BoardDriver::strokePath(board, 12, QPoint(120, 140)));
        // Exactly one stroke is expected, and on the page turned to before. A stroke that arrived
        // twice would count as 2 and the poll would run out.
        QVERIFY(studentReaches([](const StudentState& s) { return s.page == 1 && s.teacherStrokes == 1; }));

        const QString shots = qEnvironmentVariable("NORVALE_TEST_SCREENSHOTS");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            // The pallet and the teaching plan are opened just for the picture; the video test
            // closes the plan again.
            m_page->getColorPallet()->show();
            QTest::mouseClick(
                m_page->teacherStrip()->findChild<QPushButton*>(QStringLiteral("btnTeachingPlan")),
                Qt::LeftButton);
            QTest::qWait(300);
            QVERIFY(m_room->grab().save(QDir(shots).filePath(QStringLiteral("teacher-page.png"))));
            // This id does not come from the counter. The wait below goes by the event's name
            // alone, so it cannot be mixed up with a state or video answer.
            m_student.send(ImPeer::command(QStringLiteral("grab"),
                {{"id", 1}, {"path", QDir(shots).filePath(QStringLiteral("student-classroom.png"))}}));
            QVERIFY(m_student.waitFor(QStringLiteral("grabbed"), kWait).args.at(1).toBool());
        }
    }

    // The teacher downloads the lesson's video from the list and plays it; the student's player
    // opens on the teacher's VIDEO_INIT, plays with the teacher (both microphones held back),
    // pauses with the teacher and closes when the teacher's player closes.
    void theTeachersVideoPlaysOnTheStudent()
    {
        // Both settings are made in this process's user list before the player opens, and the
        // player is required to be synchronised further down.
        UserList::instance()->setIsInChannel(studentUid(), true);
        UserList::instance()->setVideoLocalPlayCapability(studentUid(), 1);
        if (BaseMainWidget* plan = m_page->teachingPopups()->popup(TeachingPopups::Plan))
            plan->close(); // opened for the screenshots
        QTest::mouseClick(m_page->teacherStrip()->findChild<QPushButton*>(QStringLiteral("btnTeachingVideo")),
            Qt::LeftButton);
        auto* list
            = qobject_cast<TeacherVideoListWidget*>(m_page->teachingPopups()->popup(TeachingPopups::Video));
        QVERIFY(list && list->isVisible());
        QListWidgetItem* item = list->listWidget()->item(0);
        QVERIFY(item);
        // The type of the row's widget tells how far the video is: this one stands for a video
        // still to be downloaded.
        auto* waiting
            = qobject_cast<ListItemTeacherVideoNotDownloaded*>(list->listWidget()->itemWidget(item));
        QVERIFY(waiting);
        QVERIFY2(rowIsSideBySide(waiting, "btnDownload"), qPrintable(m_rowFault));
        QTest::mouseClick(waiting->findChild<QPushButton*>(QStringLiteral("btnDownload")), Qt::LeftButton);
        // When the download is done the list item stays but its widget is another one. The old
        // pointer is therefore not used after this, and the row is fetched again from the item.
        QTRY_VERIFY_WITH_TIMEOUT(
            qobject_cast<ListItemTeacherVideo*>(list->listWidget()->itemWidget(item)), kWait);
        auto* row = qobject_cast<ListItemTeacherVideo*>(list->listWidget()->itemWidget(item));
        QVERIFY2(rowIsSideBySide(row, "btnPlay"), qPrintable(m_rowFault));

        QTest::mouseClick(row->findChild<QPushButton*>(QStringLiteral("btnPlay")), Qt::LeftButton);
        // The first click opens a question and no player yet. The click returns while the question
        // is open, so the test can press its Ok button itself.
        QVERIFY(row->warning() && !row->playerWidget());
        row->warning()->button(QMessageBox::Ok)->click();
        QTRY_VERIFY_WITH_TIMEOUT(row->playerWidget(), kWait);
        // A QPointer turns null when the player is deleted, and the close check below relies on
        // that.
        QPointer<TeacherVideoPlayerWidget> player = row->playerWidget();
        QVERIFY(player->isSynchronised());
        // All four must hold in one answer: a player that is open but stuck at its start, or
        // playing with the microphone still live, does not pass.
        QVERIFY(studentVideoReaches(
            [](const StudentVideo& v) { return v.open && v.playing && v.position > 0 && v.micHeld; }));
        QTRY_VERIFY_WITH_TIMEOUT(player->mediaUtil().isPlaying(), kWait);
        // The teacher's side holds its audio during the video as well, not just the student's.
        QVERIFY(ZoStrovaMgr::instance()->engine()->isLocalAudioHeld());
        QCOMPARE(studentVideo().videoId, QStringLiteral("900101"));

        // A few seconds in, so the picture is not the first one.
        QTRY_VERIFY_WITH_TIMEOUT(player->player()->position() > 2500, kWait);
        // The same button pauses and resumes. Pausing must also give the student's microphone
        // back, although the player stays open.
        QTest::mouseClick(player->findChild<QPushButton*>(QStringLiteral("btnPlayPause")), Qt::LeftButton);
        QVERIFY(player->mediaUtil().isPaused());
        QVERIFY(studentVideoReaches([](const StudentVideo& v) { return v.open && v.paused && !v.micHeld; }));

        const QString shots = qEnvironmentVariable("NORVALE_TEST_SCREENSHOTS");
        if (!shots.isEmpty()) {
            QTest::qWait(500);
            QVERIFY(player->grab().save(QDir(shots).filePath(QStringLiteral("teacher-video-player.png"))));
            QVERIFY(studentVideo(QDir(shots).filePath(QStringLiteral("student-video-player.png"))).saved);
            QVERIFY(list->grab().save(QDir(shots).filePath(QStringLiteral("teacher-video-list.png"))));
            // On a real screen (Xvfb and a window manager), the whole screen as well.
            if (!qEnvironmentVariableIsEmpty("DISPLAY"))
                QProcess::execute(QStringLiteral("import"),
                    {QStringLiteral("-window"), QStringLiteral("root"),
                        QDir(shots).filePath(QStringLiteral("screen-both-video-players.png"))});
        }

        QTest::mouseClick(player->findChild<QPushButton*>(QStringLiteral("btnPlayPause")), Qt::LeftButton);
        // Resuming has to undo both effects of the pause: the video runs again and the microphone
        // is held once more.
        QVERIFY(
            studentVideoReaches([](const StudentVideo& v) { return v.playing && !v.paused && v.micHeld; }));
        player->close();
        // The player is deleted some time after close, so the test waits for the pointer to become
        // null.
        QTRY_VERIFY_WITH_TIMEOUT(!player, kWait);
        // Closing during playback must release the microphones on both sides, and the student's
        // player has to go too.
        QVERIFY(studentVideoReaches([](const StudentVideo& v) { return !v.open && !v.micHeld; }));
        QVERIFY(!ZoStrovaMgr::instance()->engine()->isLocalAudioHeld());
        list->close();
    }
};

// Supplies main with the application object and runs the slots. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestClassPages)
#include "test_classpages_teacher.moc"
