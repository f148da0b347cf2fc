// The teacher's prize mode in a lesson over one real broker: the teacher's classroom window here
// (signed in to the signalling service and the MQTT broker, on a loopback media channel), a
// student's client in the classpeer helper (signed in to the stand-in API, its classroom window on
// the lesson). The teacher switches to prize mode, selects students and awards them: the flights
// on the teacher's page, the award record at the stand-in, one Prize message, the student's page
// following the mode and flying the award; then the teacher switches back. With
// NORVALE_TEST_SCREENSHOTS set to a folder, the teacher's prize page with two students selected and
// the student's prize page during a flight are saved there.

#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "live/liveengine.h"
#include "mgr/http/httpmgr.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "mgr/teachercurrentuser.h"
#include "mgr/zostrovamgr.h"
#include "standin-server/standinapi.h"
#include "support/impeer.h"
#include "support/loopbackchannel.h"
#include "support/mosquittobroker.h"
#include "support/rawmqtt.h"
#include "support/standinclient.h"
#include "support/testsupport.h"
#include "utility/userlist.h"
#include "utility/widget/switchmodecombobox.h"
#include "widget/classmodepage.h"
#include "widget/classwidgetsetting.h"
#include "widget/modelwidgetvideo.h"
#include "widget/prizemodelanimation.h"
#include "widget/teacher/prizemodelwidget.h"
#include "widget/teacher/studentinfowidget.h"
#include "widget/widgetclassroom.h"
#include "widget/widgetplayback.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kClassId = QStringLiteral("9001"); // the stand-in's lesson of Ms Lane and two students
const QString kOtherUid = QStringLiteral("10002");
const QString kAbsentUid = QStringLiteral("10003"); // on the teacher's list only: never comes
const QString kAwardRecord = QStringLiteral("/PKV1/Awards/saveAwardRecord");
constexpr int kWait = 30000;

QJsonObject objectOf(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QString param(const StandInApi::Call& call, const char* name)
{
    for (const auto& item : call.request.formItems) {
        if (item.first == QLatin1String(name))
            return item.second;
    }
    return QString();
}
} // namespace

class TestPrizeModeTeacher : public QObject
{
    Q_OBJECT
private:
    MosquittoBroker m_broker;
    StandInApi m_api;
    RawMqtt m_watch;
    ImPeer m_student {QStringLiteral("classpeer")};
    QTemporaryDir m_studentHome;
    QPointer<WidgetClassRoom> m_room;
    int m_asks = 0;

    QString teacherUid() const { return StandInApi::demoTeacher().id; }
    QString studentUid() const { return StandInApi::demoStudent().id; }

    // The lesson's messages of one type seen on the class topic.
    QVector<QJsonObject> sent(IMMsgType type) const
    {
        QVector<QJsonObject> found;
        for (const RawMqtt::Message& message : m_watch.messages()) {
            const QJsonObject envelope = objectOf(message.text);
            if (message.topic == Singleton<MqttImSdk>::instance()->classTopic()
                && envelope.value("type").toInt() == static_cast<int>(type))
                found << envelope.value("data").toObject();
        }
        return found;
    }

    struct StudentPrize
    {
        int mode = -1;
        QString award;
        bool flew = false;
        bool landed = false;
    };

    StudentPrize studentPrize(int award)
    {
        const int id = ++m_asks;
        m_student.send(
            ImPeer::command(QStringLiteral("prize"), {{"id", id}, {"uid", studentUid()}, {"award", award}}));
        const ImPeer::Event event = m_student.waitFor(QStringLiteral("prize"), 5000,
            [id](const ImPeer::Event& e) { return e.args.at(0).toInt() == id; });
        StudentPrize state;
        if (event.name.isEmpty())
            return state;
        state.mode = event.args.at(1).toInt();
        state.award = event.args.at(2).toString();
        state.flew = event.args.at(3).toBool();
        state.landed = event.args.at(4).toBool();
        return state;
    }

    // Asks the student's client again and again (bounded) until its state passes.
    bool studentReaches(int award, const std::function<bool(const StudentPrize&)>& pass)
    {
        QDeadlineTimer deadline(kWait);
        do {
            if (pass(studentPrize(award)))
                return true;
            QTest::qWait(100);
        } while (!deadline.hasExpired());
        return false;
    }

    PrizeModelWidget* prizePage() const
    {
        for (WidgetClassMode* mode : m_room->classModes()) {
            if (auto* page = qobject_cast<PrizeModelWidget*>(mode))
                return page;
        }
        return nullptr;
    }

    ClassInfoEntity lessonInfo() const
    {
        // The teacher's list holds a third student, who never comes.
        ClassInfoEntity info = teachersLesson();
        const QString pdf = m_api.origin() + QStringLiteral("/files/courseware/9001.pdf");
        info.agorainfo.sig_key = QStringLiteral("teacher-signalling-key");
        info.agorainfo.media_key = QStringLiteral("media");
        info.material.mid = QStringLiteral("m9001");
        info.material.mainurl = pdf;
        info.material.backurl = pdf;
        info.material.tch_mainurl = m_api.origin() + QStringLiteral("/files/courseware/9001_tch.pdf");
        return info;
    }

    ClassInfoEntity teachersLesson() const
    {
        ClassInfoEntity info;
        info.class_id = kClassId;
        info.begin_time = QString::number(QDateTime::currentSecsSinceEpoch() - 300);
        info.class_time = 45;
        info.class_type = QStringLiteral("1");
        info.status = QStringLiteral("1");
        info.teacher.tid = teacherUid();
        info.teacher.nickname = StandInApi::demoTeacher().nickname;
        info.teacher.txid = QStringLiteral("3") + teacherUid();
        for (const QString& uid : {studentUid(), kOtherUid, kAbsentUid}) {
            ClassStudentInfo student;
            student.id = uid;
            student.nickname
                = uid == studentUid() ? StandInApi::demoStudent().nickname : QStringLiteral("Kid ") + uid;
            student.like_num = QStringLiteral("3");
            student.txid = QStringLiteral("3") + uid;
            info.students.append(student);
        }
        return info;
    }

    void shoot(const QString& name)
    {
        const QString shots = qEnvironmentVariable("NORVALE_TEST_SCREENSHOTS");
        if (shots.isEmpty())
            return;
        QDir().mkpath(shots);
        QVERIFY(m_room->grab().save(QDir(shots).filePath(name)));
        // On a real screen, the desktop as well.
        if (!qEnvironmentVariableIsEmpty("DISPLAY")
            && QGuiApplication::platformName() == QLatin1String("xcb")) {
            m_room->raise();
            m_room->activateWindow();
            QTest::qWait(300);
            QProcess::execute(QStringLiteral("import"),
                {QStringLiteral("-window"), QStringLiteral("root"),
                    QDir(shots).filePath(QStringLiteral("desktop-") + name)});
            // And filling the screen.
            m_room->showMaximized();
            QTest::qWait(600);
            QProcess::execute(QStringLiteral("import"),
                {QStringLiteral("-window"), QStringLiteral("root"),
                    QDir(shots).filePath(QStringLiteral("desktop-maximized-") + name)});
            m_room->showNormal();
            QTest::qWait(300);
        }
    }

    void shootStudent(const QString& name)
    {
        const QString shots = qEnvironmentVariable("NORVALE_TEST_SCREENSHOTS");
        if (shots.isEmpty())
            return;
        m_student.send(
            ImPeer::command(QStringLiteral("grab"), {{"id", 1}, {"path", QDir(shots).filePath(name)}}));
        QVERIFY(m_student.waitFor(QStringLiteral("grabbed"), kWait).args.at(1).toBool());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(TestSupport::resetUserFolders());
        QVERIFY(m_studentHome.isValid());
        qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
        QVERIFY(StandInClient::start(m_api));
        m_broker.setOpen(true);
        QString error;
        QVERIFY2(m_broker.start(&error), qPrintable(error));
        m_broker.exportToEnvironment();
        QVERIFY(m_watch.connect(m_broker.uri(), QStringLiteral("prize-watch")));
        QVERIFY(m_watch.subscribe(QStringLiteral("tp/#")));

        // The teacher signed in as the lobby leaves it: login record, web session, transports, engine.
        TeacherLoginDataEntity me;
        me.id = teacherUid();
        Singleton<TeacherCurrentUser>::instance()->setLoginData(me);
        HttpMgr::instance()->init();
        HttpMgr::instance()->setPhpSessionId(QStringLiteral("teacher-session"));
        Singleton<SendAndReceiveMsg>::instance()->init();
        Singleton<AgoraIMSdk>::instance()->init();
        Singleton<MqttImSdk>::instance()->init(teacherUid());
        LiveEngine::instance()->setChannelFactory(
            LoopbackChannel::factory(std::make_shared<LoopbackChannel::Shared>()));
        ZoLiveInitParams params;
        params.userId = teacherUid();
        ZoStrovaMgr::instance()->init(params);
        UserList::instance()->setClassId(kClassId);
    }

    void cleanupTestCase()
    {
        if (!m_student.events(QStringLiteral("ready")).isEmpty()) {
            m_student.send(ImPeer::command(QStringLiteral("leave")));
            m_student.waitFor(QStringLiteral("left"), 10000);
            m_student.stop();
        }
        if (m_room)
            m_room->close();
        QTRY_VERIFY_WITH_TIMEOUT(!m_room, 5000);
        if (LiveEngine* engine = ZoStrovaMgr::instance()->engine())
            engine->release();
        Singleton<MqttImSdk>::instance()->destory();
    }

    void bothEnterTheLesson()
    {
        QSignalSpy inChannel(Singleton<AgoraIMSdk>::instance(), &AgoraIMSdk::signal_onChannelJoined);
        QSignalSpy inTopics(Singleton<MqttImSdk>::instance(), &MqttImSdk::signal_joinChannelSuccess);
        m_room = new WidgetClassRoom;
        m_room->startClass(lessonInfo(), false);
        QTRY_VERIFY_WITH_TIMEOUT(!inChannel.isEmpty() && inTopics.count() == 2, kWait);
        QVERIFY(m_room->currentMode() == m_room->classPage());
        // Every chooser offers the prize mode: its page exists.
        const QList<SwitchModeCombobox*> choosers = m_room->findChildren<SwitchModeCombobox*>();
        QVERIFY(!choosers.isEmpty());
        for (SwitchModeCombobox* chooser : choosers)
            QVERIFY(chooser->isModeOffered(WidgetClassMode::PrizeMode));

        QVERIFY2(m_student.start(TestSupport::environmentWithHome(m_studentHome.path())),
            qPrintable(m_student.errors()));
        m_student.send(ImPeer::command(QStringLiteral("enter"),
            {{"account", StandInApi::demoStudent().username},
                {"password", StandInApi::demoStudent().password}, {"classId", kClassId}}));
        const ImPeer::Event entered = m_student.waitFor(QStringLiteral("entered"), kWait);
        QVERIFY2(entered.args.at(0).toBool(),
            qPrintable(entered.args.at(2).toString() + " / " + m_student.errors().right(3000)));
        // The student's page is the class page; its lesson gives the student a crown from before.
        QVERIFY2(studentReaches(1, [](const StudentPrize& s) { return s.mode == 0 && s.award == "1"; }),
            qPrintable(m_student.errors().right(3000)));
        // The student's client is in the lesson's channel and topics before the teacher switches.
        QDeadlineTimer deadline(kWait);
        bool connected = false;
        while (!connected && !deadline.hasExpired()) {
            m_student.send(
                ImPeer::command(QStringLiteral("state"), {{"id", ++m_asks}, {"uid", teacherUid()}}));
            const int id = m_asks;
            const ImPeer::Event state = m_student.waitFor(QStringLiteral("state"), 5000,
                [id](const ImPeer::Event& e) { return e.args.at(0).toInt() == id; });
            connected = state.args.at(5).toBool();
            if (!connected)
                QTest::qWait(100);
        }
        QVERIFY2(connected, qPrintable(m_student.errors().right(3000)));
    }

    // The teacher chooses prize mode on the class page's chooser; every student is selected.
    void theTeachersPrizeModeReachesTheStudent()
    {
        auto* chooser = m_room->classPage()->findChild<SwitchModeCombobox*>();
        QVERIFY(chooser);
        chooser->findChild<QComboBox*>()->setCurrentIndex(WidgetClassMode::PrizeMode);
        PrizeModelWidget* page = prizePage();
        QVERIFY(page);
        QVERIFY(m_room->currentMode() == page);
        QCOMPARE(page->classId(), kClassId);
        QCOMPARE(page->modeChooser()->currentIndex(), int(WidgetClassMode::PrizeMode));
        QTRY_COMPARE_WITH_TIMEOUT(sent(IMMsgType::ClassMode).size(), 1, kWait);
        QCOMPARE(sent(IMMsgType::ClassMode).first().value("type").toInt(), 1);
        QVERIFY(studentReaches(1, [](const StudentPrize& s) { return s.mode == 1; }));

        QCOMPARE(page->cards().size(), 3);
        for (ModelWidgetVideo* card : page->cards()) {
            QVERIFY(card->isSelected());
            QVERIFY(page->rowOf(card->getUid())->isSelected());
            QCOMPARE(page->itemOf(card->getUid())->background().color(), QColor(229, 233, 232));
        }
    }

    // The crown for the three selected students, pressed twice at once: three flights, one record
    // "u1|u2|u3|" and one Prize message; the second press finds every crown still in flight.
    void aCrownForThreeStudentsIsSentOnce()
    {
        PrizeModelWidget* page = prizePage();
        m_api.clearCalls();
        const int prizesBefore = sent(IMMsgType::Prize).size();
        auto* crown = page->findChild<QPushButton*>(QStringLiteral("pushButton_crown"));
        QTest::mouseClick(crown, Qt::LeftButton);
        QTest::mouseClick(crown, Qt::LeftButton);
        for (ModelWidgetVideo* card : page->cards()) {
            PrizeModelAnimation* flight = page->animationOf(card->getUid());
            QVERIFY(flight && flight->flight() && flight->awardType() == 1);
            QCOMPARE(UserList::instance()->findUserByUid(card->getUid()).award_id, QStringLiteral("1"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_api.callsTo(kAwardRecord).size(), 1, kWait);
        const StandInApi::Call record = m_api.lastCallTo(kAwardRecord);
        QCOMPARE(param(record, "sid"), studentUid() + "|" + kOtherUid + "|" + kAbsentUid + "|");
        QCOMPARE(param(record, "award_id"), QStringLiteral("1"));
        QCOMPARE(param(record, "class_id"), kClassId);
        QCOMPARE(param(record, "tid"), teacherUid());
        QTRY_COMPARE_WITH_TIMEOUT(sent(IMMsgType::Prize).size(), prizesBefore + 1, kWait);
        const QJsonObject prize = sent(IMMsgType::Prize).last();
        QCOMPARE(prize.value("awardid").toInt(), 1);
        QCOMPARE(prize.value("sids").toArray(), QJsonArray({studentUid(), kOtherUid, kAbsentUid}));
        QCOMPARE(prize.value("classid").toString(), kClassId);
        QCOMPARE(prize.value("tid").toString(), teacherUid());
        // The student's page flew the crown (its own crown from before was only placed).
        QVERIFY2(studentReaches(1, [](const StudentPrize& s) { return s.mode == 1 && s.flew; }),
            qPrintable(m_student.errors().right(6000)));
        QTest::qWait(300);
        QCOMPARE(m_api.callsTo(kAwardRecord).size(), 1);
        QCOMPARE(sent(IMMsgType::Prize).size(), prizesBefore + 1);
    }

    // A student taken out of the selection in the rank list is left out of the next award.
    void aStudentLeftOutInTheRankListGetsNothing()
    {
        // An award that comes during a flight is not shown: every crown has landed, here and on the
        // student's page, before the next award.
        PrizeModelWidget* page = prizePage();
        for (ModelWidgetVideo* card : page->cards())
            QTRY_VERIFY_WITH_TIMEOUT(page->animationOf(card->getUid())->isReady(), kWait);
        QVERIFY(studentReaches(1, [](const StudentPrize& s) { return s.flew && s.landed; }));
        auto* list = page->findChild<QListWidget*>(QStringLiteral("listWidget"));
        StudentInfoWidget* absent = page->rowOf(kAbsentUid);
        QTest::mouseClick(absent, Qt::LeftButton);
        QVERIFY(!absent->isSelected());
        QCOMPARE(page->itemOf(kAbsentUid)->background().color(), QColor(255, 255, 255));
        ModelWidgetVideo* absentCard = page->cards().last();
        QCOMPARE(absentCard->getUid(), kAbsentUid);
        QVERIFY(!absentCard->isSelected());
        QVERIFY(list);
        shoot(QStringLiteral("teacher-prize-two-selected.png"));

        m_api.clearCalls();
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("pushButton_medal")), Qt::LeftButton);
        QCOMPARE(UserList::instance()->findUserByUid(kAbsentUid).award_id, QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(m_api.callsTo(kAwardRecord).size(), 1, kWait);
        QCOMPARE(param(m_api.lastCallTo(kAwardRecord), "sid"), studentUid() + "|" + kOtherUid + "|");
        QTRY_VERIFY_WITH_TIMEOUT(sent(IMMsgType::Prize).last().value("awardid").toInt() == 2, kWait);
        QCOMPARE(
            sent(IMMsgType::Prize).last().value("sids").toArray(), QJsonArray({studentUid(), kOtherUid}));
        QVERIFY(studentReaches(2, [](const StudentPrize& s) { return s.award == "2" && s.flew; }));
        shootStudent(QStringLiteral("student-prize-flight.png"));

        // Clicking the card selects the student again, in the list too.
        QTest::mouseClick(absentCard, Qt::LeftButton);
        QVERIFY(absentCard->isSelected());
        QVERIFY(absent->isSelected());
        QCOMPARE(page->itemOf(kAbsentUid)->background().color(), QColor(229, 233, 232));
    }

    // The audio button of the bottom bar shows the playback volume above it, and hides it again.
    void theAudioButtonShowsThePlaybackVolume()
    {
        PrizeModelWidget* page = prizePage();
        auto* audio = page->deviceStrip()->findChild<QPushButton*>(QStringLiteral("btnAudio"));
        QVERIFY(audio && audio->isVisible());
        QVERIFY(!page->playbackBar()->isVisible());
        QTest::mouseClick(audio, Qt::LeftButton);
        QVERIFY(page->playbackBar()->isVisible());
        const QRect bar = page->playbackBar()->geometry();
        const QRect button(audio->mapTo(page, QPoint(0, 0)), audio->size());
        QVERIFY2(bar.bottom() < button.top() && bar.left() <= button.center().x()
                && bar.right() >= button.center().x(),
            qPrintable(QStringLiteral("bar %1,%2 %3x%4")
                           .arg(bar.x())
                           .arg(bar.y())
                           .arg(bar.width())
                           .arg(bar.height())));
        shoot(QStringLiteral("teacher-prize-playback.png"));
        QTest::mouseClick(audio, Qt::LeftButton);
        QVERIFY(!page->playbackBar()->isVisible());
    }

    // The teacher's path climbs higher than the student's before it turns to the card.
    void theTeachersFlightClimbsHigher()
    {
        const QVector<QRect> path = PrizeModelAnimation::buildPath(QPoint(400, 100), QPoint(300, 150), 1);
        QCOMPARE(path.at(3), QRect(400, -80, 160, 160));
    }

    void theTeacherSwitchesBack()
    {
        PrizeModelWidget* page = prizePage();
        const int before = sent(IMMsgType::ClassMode).size();
        page->modeChooser()->findChild<QComboBox*>()->setCurrentIndex(WidgetClassMode::ClassMode);
        QVERIFY(m_room->currentMode() == m_room->classPage());
        QTRY_COMPARE_WITH_TIMEOUT(sent(IMMsgType::ClassMode).size(), before + 1, kWait);
        QCOMPARE(sent(IMMsgType::ClassMode).last().value("type").toInt(), 0);
        QVERIFY(studentReaches(2, [](const StudentPrize& s) { return s.mode == 0 && s.award == "2"; }));
        QVERIFY(!page->isLightTurning());
    }
};

QTEST_MAIN(TestPrizeModeTeacher)
#include "test_prizemode_teacher.moc"
