// The student's class page on the live engine (virtual devices, a loopback media channel) with its
// message connections recorded: building it and starting a lesson, live events on its tiles, the
// teacher's orders and who may give them, the renewed channel keys from the stand-in API, leaving,
// and the supervision page that never opens the observer's microphone.

#include "live/liveengine.h"
#include "live/zoliveutils.h"
#include "mgr/globaldatamgr.h"
#include "mgr/http/httpmgr.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "mgr/zodevicemgr.h"
#include "mgr/zostrovamgr.h"
#include "session/classconnections.h"
#include "standin-server/standinapi.h"
#include "support/loopbackchannel.h"
#include "support/memberlistbuilder.h"
#include "support/messagecapture.h"
#include "support/standinclient.h"
#include "support/testlesson.h"
#include "support/testsupport.h"
#include "support/verifiedsender.h"
#include "utility/translatelanguage.h"
#include "utility/userlist.h"
#include "widget/networkdisconnect.h"
#include "widget/praisecontroller.h"
#include "widget/praiseeffectswidget.h"
#include "widget/student/studentclasswidget.h"
#include "widget/student/supervisionclasswidget.h"
#include "widget/widgetmessage.h"
#include "widget/widgetvideoitemlist.h"
#include "widget/widgetvideoitems.h"
#include "widget/widgetwhiteboard.h"

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {
const QString kTeacher = QStringLiteral("1001");
const QString kSelf = QStringLiteral("2002");
const QString kOther = QStringLiteral("2003");
constexpr int kWait = 10000;

// Teacher, the signed-in student, another student; withSelf false: an observer's list.
void fillLesson(const QString& classId, bool withSelf = true)
{
    MemberListBuilder members;
    members.classId(classId).teacher(kTeacher, QStringLiteral("Ms Lane"));
    if (withSelf)
        members.student(kSelf, QStringLiteral("Ada")).own();
    members.student(kOther, QStringLiteral("Ben")).fill();
}

QString alertOf(const WidgetVideoItem* tile)
{
    const auto* label = tile->findChild<QLabel*>(QStringLiteral("labelAlertMsg"));
    return label ? label->text() : QStringLiteral("<no alert label>");
}

ImMsgInfo from(const QString& uid)
{
    return TestSupport::verifiedSender(uid);
}

QString text(const char* key)
{
    return Translatelanguage::instance()->getText(QLatin1String(key));
}

class ManualTimer : public ReloginTimer
{
public:
    void start(int ms) override
    {
        active = true;
        starts.append(ms);
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }
    void fire()
    {
        active = false;
        emit signal_timeout();
    }
    bool active = false;
    QVector<int> starts;
};

class RecordingTransport : public ClassTransport
{
public:
    explicit RecordingTransport(std::shared_ptr<QStringList> calls)
        : m_calls(std::move(calls))
    {
    }
    void imLogin(const QString& uid, const QString& key) override
    {
        m_calls->append("imLogin " + uid + " " + key);
    }
    void imLogout() override { m_calls->append("imLogout"); }
    void imJoinChannel(const QString& channel) override { m_calls->append("imJoinChannel " + channel); }
    void imLeaveChannel() override { m_calls->append("imLeaveChannel"); }
    void mqttLogin(const QString& classId, const QString& uid, const QString& password) override
    {
        m_calls->append("mqttLogin " + classId + " " + uid + " " + password);
    }
    void mqttLogout() override { m_calls->append("mqttLogout"); }
    void mqttJoinChannel(const QString& classId, const QString& uid) override
    {
        m_calls->append("mqttJoinChannel " + classId + " " + uid);
    }
    void mqttLeaveChannel() override { m_calls->append("mqttLeaveChannel"); }
    bool mqttIsConnected() override { return false; }
    bool mqttIsInChannel() override { return false; }
    QString mqttPassword() override { return QStringLiteral("session"); }

private:
    std::shared_ptr<QStringList> m_calls;
};
} // namespace

class TestClassWidget : public QObject
{
    Q_OBJECT
private:
    StandInApi m_api;
    LiveEngine* m_engine = nullptr;
    std::shared_ptr<LoopbackChannel::Shared> m_channel = std::make_shared<LoopbackChannel::Shared>();
    std::shared_ptr<QStringList> m_calls;
    QVector<ManualTimer*> m_timers;
    std::unique_ptr<QWidget> m_room;
    QString m_classId;

    template <typename Page> Page* makePage()
    {
        m_calls = std::make_shared<QStringList>();
        m_timers.clear();
        m_room = std::make_unique<QWidget>();
        m_room->resize(1028, 652);
        auto* layout = new QVBoxLayout(m_room.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new Page(m_room.get(), std::make_unique<RecordingTransport>(m_calls), [this] {
            auto timer = std::make_unique<ManualTimer>();
            m_timers.append(timer.get());
            return timer;
        });
        layout->addWidget(page);
        page->init();
        m_room->show();
        return page;
    }

    ClassInfoEntity lessonInfo() const
    {
        ClassInfoEntity info;
        info.class_id = m_classId;
        info.class_type = QStringLiteral("1");
        info.agorainfo.sig_key = QStringLiteral("sig-key-1");
        info.agorainfo.media_key = QStringLiteral("media-key-1");
        return info;
    }

    WidgetVideoItem* tileOf(ClassWidget* page, const QString& uid)
    {
        return page->getVideoList()->getWidgetByUid(uid);
    }

private slots:
    void initTestCase()
    {
        qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
        QVERIFY(TestSupport::resetUserFolders());
        HttpMgr::instance()->init();
        QVERIFY(StandInClient::start(m_api, StandInApi::demoStudent()));
        m_classId = m_api.lessons().first().id;

        StudentLoginDataEntity login;
        login.id = kSelf;
        Singleton<StudentCurrentUser>::instance()->setLoginData(login);
        LiveEngine::instance()->setChannelFactory(LoopbackChannel::factory(m_channel));
        ZoLiveInitParams params;
        params.userId = kSelf;
        ZoStrovaMgr::instance()->init(params);
        m_engine = ZoStrovaMgr::instance()->engine();
        QVERIFY(m_engine && m_engine->isInitialized());
    }

    void init()
    {
        fillLesson(m_classId);
        m_channel->failJoin = false;
        LiveEngine::instance()->setChannelFactory(LoopbackChannel::factory(m_channel));
    }

    void cleanup()
    {
        m_room.reset();
        m_engine->leaveChannel();
        m_engine->muteLocalAudio(false);
    }

    void cleanupTestCase() { m_engine->release(); }

    // The lesson's files: each course video and its sound, but never an empty sound address, which
    // the resource manager would otherwise try to fetch for the whole lesson.
    void lessonResourcesLeaveOutEmptyAddresses_data()
    {
        QTest::addColumn<QString>("voice");
        QTest::addColumn<QStringList>("expected");
        const QString video = QStringLiteral("http://127.0.0.1:1/v.mp4");
        QTest::newRow("own-sound") << QStringLiteral("http://127.0.0.1:1/v.mp3")
                                   << QStringList {video, QStringLiteral("http://127.0.0.1:1/v.mp3")};
        QTest::newRow("empty") << QString() << QStringList {video};
        QTest::newRow("blank") << QStringLiteral(" ") << QStringList {video};
    }

    void lessonResourcesLeaveOutEmptyAddresses()
    {
        QFETCH(QString, voice);
        QFETCH(QStringList, expected);
        VideoMaterial material;
        material.video = QStringLiteral("http://127.0.0.1:1/v.mp4");
        material.voice = voice;
        QStringList urls;
        for (const DownloadFileInfo& file :
            StudentClassWidget::resourceFiles({material}, QStringLiteral("/d")))
            urls << file.url;
        QCOMPARE(urls, expected);
    }

    // The page is built, starts the lesson (both logins, the media join with the lesson's key) and
    // marks the own tile in the channel when the engine reports the join.
    void startingALessonJoinsEveryConnection()
    {
        auto* page = makePage<StudentClassWidget>();
        QCOMPARE(Singleton<GlobalDataMgr>::instance()->getCurrentClassWidget(), page);
        QVERIFY(page->getWhiteBoard());
        QVERIFY(page->getNetworkDisconnect()->isHidden());
        QVERIFY(page->findChild<QWidget*>("widget_switchmode")->isHidden());
        // The chat column shows below the tiles in place of the spacer; its button toggles them.
        QVERIFY(page->getMessageWidget() && page->isChatShown());
        QVERIFY(!page->getMessageWidget()->isHidden());
        QVERIFY(page->findChild<QWidget*>("widget_spacer")->isHidden());
        page->slot_toggleChat();
        QVERIFY(page->getMessageWidget()->isHidden());
        QVERIFY(!page->findChild<QWidget*>("widget_spacer")->isHidden());
        page->slot_toggleChat();
        QVERIFY(!page->getMessageWidget()->isHidden());
        const int joins = m_channel->joins;
        // No camera was found on this machine.
        const ZoLiveDeviceList cameras = ZoDeviceMgr::instance()->cameraList();
        ZoDeviceMgr::instance()->cameraList().devices.clear();

        page->StartClass(nullptr, signedInLesson(false), lessonInfo(), false);
        QVERIFY(page->isInClass());
        QCOMPARE(page->getClassId(), m_classId);
        QCOMPARE(*m_calls,
            (QStringList {
                "imLogin " + kSelf + " sig-key-1", "mqttLogin " + m_classId + " " + kSelf + " session"}));
        QCOMPARE(ZoLiveUtils::instance()->joinParams().channelId, m_classId);
        QCOMPARE(ZoLiveUtils::instance()->joinParams().channelKey, QStringLiteral("media-key-1"));
        QCOMPARE(m_channel->joins, joins + 1);

        QCOMPARE(page->getVideoList()->count(), 3);
        WidgetVideoItem* teacher = tileOf(page, kTeacher);
        WidgetVideoItem* own = tileOf(page, kSelf);
        QVERIFY(teacher && own);
        QCOMPARE(alertOf(teacher), text("pleasebepatient"));
        QVERIFY(qobject_cast<WidgetVideoItemS*>(own)->videoButton());
        QVERIFY(own->getIsInChannel());
        QCOMPARE(alertOf(own), text("notpluggedcameradevice"));
        QTRY_VERIFY_WITH_TIMEOUT(UserList::instance()->getIsInChannel(kSelf), kWait);
        // The engine's own "joined" event keeps the hint.
        QCOMPARE(alertOf(own), text("notpluggedcameradevice"));
        ZoDeviceMgr::instance()->cameraList() = cameras;

        // The logins' reports join the channel and the topics.
        page->slot_onImLoginSuccess(1, 1);
        page->slot_mqtt_loginSuccess(kSelf);
        QCOMPARE(m_calls->mid(2),
            (QStringList {"imJoinChannel " + m_classId, "mqttJoinChannel " + m_classId + " " + kSelf}));
    }

    void liveEventsReachTheTiles()
    {
        auto* page = makePage<StudentClassWidget>();
        page->StartClass(nullptr, signedInLesson(false), lessonInfo(), false);
        ZoLiveUtils* live = ZoLiveUtils::instance();

        page->slot_onChannelUserJoined(kOther);
        WidgetVideoItem* other = tileOf(page, kOther);
        QVERIFY(other->getIsInChannel());

        QVariantMap volume {{"uid", kOther}, {"volume", 200}};
        live->dispatchEvent(ZoLiveEvent::VolumeChange, volume);

        live->dispatchEvent(ZoLiveEvent::NetworkQuality, 3);
        auto* quality = page->findChild<QPushButton*>("networkQuality");
        QVERIFY(quality->styleSheet().contains("0 0 0 96 repeat"));
        QVERIFY(quality->isHidden());

        // A member's camera going off while in the channel.
        UserList::instance()->setIsInChannel(kOther, true);
        UserList::instance()->setIsMuteVideo(kOther, true);
        QCOMPARE(alertOf(other), text("cameraNotOpen"));
        UserList::instance()->setIsMuteVideo(kOther, false);
        QCOMPARE(alertOf(other), QString());

        page->slot_onChannelUserLeaved(kOther);
        QVERIFY(!other->getIsInChannel());
        QCOMPARE(alertOf(other), "Ben" + text("alreadyleftclassroom"));

        // Shown again: a member who is not there is "not come yet", whatever the camera flag.
        UserList::instance()->setIsInChannel(kOther, false);
        page->enterMode(nullptr, nullptr);
        QCOMPARE(alertOf(other), text("notcomingyet"));

        // The join failure is shown without blocking.
        live->dispatchEvent(ZoLiveEvent::JoinFail, ZoLiveError {433, "wrong pin"});
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) != nullptr);
        QVERIFY(box->text().contains("433"));
        box->close();
    }

    // The teacher going away gives the pen back, opens the own microphone and tells the page's
    // listeners in order; any other member leaving opens the microphone too.
    void teacherLeaving()
    {
        auto* page = makePage<StudentClassWidget>();
        page->StartClass(nullptr, signedInLesson(false), lessonInfo(), false);
        QSignalSpy offline(page, &StudentClassWidget::signal_teacher_offline);
        QSignalSpy countdown(page, &StudentClassWidget::signal_countdown_stop);
        QSignalSpy pen(page->getWhiteBoard(), &WidgetWhiteBoard::signal_setEnablePenBtn);
        QStringList order;
        connect(page, &StudentClassWidget::signal_teacher_offline, this, [&] { order << "offline"; });
        connect(page, &StudentClassWidget::signal_countdown_stop, this, [&] { order << "countdown"; });

        m_engine->muteLocalAudio(true);
        page->slot_onChannelUserLeaved(kOther);
        QVERIFY(!m_engine->isLocalAudioMuted());
        QCOMPARE(offline.count(), 0);

        m_engine->muteLocalAudio(true);
        page->slot_onChannelUserLeaved(kTeacher);
        QVERIFY(!m_engine->isLocalAudioMuted());
        QCOMPARE(order, (QStringList {"offline", "countdown"}));
        QCOMPARE(pen.count(), 1);
        QCOMPARE(pen.first().first().toBool(), true);
    }

    // The teacher's orders are obeyed from the lesson's teacher only, and a permission change only
    // when it names the user.
    void ordersOnlyFromTheTeacher_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("addressee");
        QTest::addColumn<bool>("obeyed");
        QTest::newRow("teacher to me") << kTeacher << kSelf << true;
        QTest::newRow("teacher to another student") << kTeacher << kOther << false;
        QTest::newRow("a student posing as the teacher") << kOther << kSelf << false;
        QTest::newRow("no sender") << QString() << kSelf << false;
    }
    void ordersOnlyFromTheTeacher()
    {
        QFETCH(QString, sender);
        QFETCH(QString, addressee);
        QFETCH(bool, obeyed);
        auto* page = makePage<StudentClassWidget>();
        page->StartClass(nullptr, signedInLesson(false), lessonInfo(), false);
        QSignalSpy pen(page->getWhiteBoard(), &WidgetWhiteBoard::signal_setEnablePenBtn);

        FunctionControl control;
        control.uid = addressee;
        control.type = 9; // audio and drawing
        control.enabled = 0;
        page->slot_receiveFunctionControl(from(sender), control);
        QCOMPARE(m_engine->isLocalAudioMuted(), obeyed);
        QCOMPARE(pen.count(), obeyed ? 1 : 0);
        if (obeyed)
            QCOMPARE(pen.first().first().toBool(), false);

        m_engine->muteLocalAudio(false);
        HighlightPerson highlight;
        highlight.uid = kOther;
        highlight.highlight = 1;
        page->slot_receiveHighlightPerson(from(sender), highlight);
        const bool fromTeacher = sender == kTeacher;
        QCOMPARE(m_engine->isLocalAudioMuted(), fromTeacher); // only the highlighted one may speak
        highlight.highlight = 0;
        page->slot_receiveHighlightPerson(from(sender), highlight);
        QVERIFY(!m_engine->isLocalAudioMuted());

        QSignalSpy closeBig(page, &StudentClassWidget::signal_close_big_video);
        SharingDesktop sharing;
        sharing.status = 0;
        page->slot_receiveSharingDesktopMsg(from(sender), sharing);
        QCOMPARE(closeBig.count(), fromTeacher ? 1 : 0);

        int switches = 0;
        KxEventHandle handle;
        handle.key = QStringLiteral("switch-class-probe");
        handle.owner = this;
        handle.callable = [&](const QString&, const KxAny& payload) {
            ++switches;
            QCOMPARE(kxAnyCast<QString>(payload), QStringLiteral("8888"));
        };
        ZoLiveUtils::instance()->registEventHandle(ZoLiveEvent::SwitchClass, handle);
        SwitchClass next;
        next.classid = QStringLiteral("8888");
        page->slot_receiveSwitchClass(from(sender), next);
        ZoLiveUtils::instance()->removeEventHandle(ZoLiveEvent::SwitchClass, handle);
        QCOMPARE(switches, fromTeacher ? 1 : 0);
    }

    // Praise from the teacher reaches the page through the message layer: the praised student's
    // tile counts and the trophy covers the classroom window, flying to that tile. With
    // NORVALE_TEST_SCREENSHOTS set to a folder, the window with the trophy is saved there.
    void praiseFromTheTeacherShowsTheTrophyOverThePage()
    {
        auto* page = makePage<StudentClassWidget>();
        ClassInfoEntity info = lessonInfo();
        info.material.mid = m_classId;
        info.material.mainurl = m_api.origin() + QStringLiteral("/files/courseware/%1.pdf").arg(m_classId);
        page->StartClass(nullptr, signedInLesson(false), info, false);
        page->slot_onChannelUserJoined(kOther);
        page->slot_onChannelUserJoined(kTeacher);

        // The overlay runs in a local event loop of its own; it is looked at from inside that loop,
        // when the trophy is half way through its frames.
        QPointer<PraiseEffectsWidget> overlay;
        QImage picture;
        bool aimedAtTheTile = false;
        QTimer::singleShot(1500, this, [&] {
            overlay = m_room->findChild<PraiseEffectsWidget*>();
            if (!overlay)
                return;
            aimedAtTheTile = overlay->targetWidget() == tileOf(page, kOther);
            // The overlay is drawn by the window itself: its grab shows what the user sees.
            picture = m_room->grab().toImage();
        });
        EncourageMessage praise;
        praise.classid = m_classId;
        praise.type = 1;
        praise.uid = kOther;
        praise.name = QStringLiteral("Ben");
        SendAndReceiveMsg* layer = Singleton<SendAndReceiveMsg>::instance();
        // As the signalling service hands it over, bound to the teacher's account.
        layer->receiveVerifiedMsg(layer->buildMsg(praise, IMMsgType::Encourage, kTeacher).first, kTeacher,
            ImVerifiedBy::Signalling);
        QCOMPARE(tileOf(page, kOther)->findChild<QLabel*>("labelPraiseNum")->text(), QStringLiteral("x1"));
        QVERIFY(page->praise()->isTrophyShowing());
        QTRY_VERIFY_WITH_TIMEOUT(!picture.isNull(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!page->praise()->isTrophyShowing(), kWait);
        QVERIFY(aimedAtTheTile);
        QVERIFY(!overlay); // gone with the effect

        const QString shots = qEnvironmentVariable("NORVALE_TEST_SCREENSHOTS");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            QVERIFY(picture.save(QDir(shots).filePath(QStringLiteral("praise-trophy.png"))));
        }
    }

    // A highlight ending does not open the microphone while a course video plays.
    void highlightEndWhileAVideoPlays()
    {
        auto* page = makePage<StudentClassWidget>();
        page->StartClass(nullptr, signedInLesson(false), lessonInfo(), false);
        page->slot_playingVideo(true);
        m_engine->muteLocalAudio(true);
        HighlightPerson highlight;
        highlight.uid = kOther;
        highlight.highlight = 0;
        page->slot_receiveHighlightPerson(from(kTeacher), highlight);
        QVERIFY(m_engine->isLocalAudioMuted());
    }

    // The engine asks for a new key: the stand-in's new keys are stored and the next signalling
    // relogin uses the new one.
    void renewedKeyReachesTheNextRelogin()
    {
        auto* page = makePage<StudentClassWidget>();
        page->StartClass(nullptr, signedInLesson(false), lessonInfo(), false);
        m_api.clearCalls();
        ZoLiveUtils::instance()->dispatchEvent(ZoLiveEvent::RequestChannelKey, KxAny());
        QTRY_VERIFY_WITH_TIMEOUT(page->classInfo().agorainfo.sig_key.startsWith("dummy-sig-key-"), kWait);
        QCOMPARE(m_api.callsTo("/PcClass/updateSdkSig").size(), 1);
        const QString renewed = page->classInfo().agorainfo.sig_key;
        QVERIFY(page->classInfo().agorainfo.record_key.startsWith("dummy-record-key-"));

        m_calls->clear();
        page->slot_onDisconnected(1);
        m_timers.at(0)->fire();
        QCOMPARE(*m_calls, QStringList {"imLogin " + kSelf + " " + renewed});

        // A refused renewal keeps the keys and says so.
        m_api.setFailure("/PcClass/updateSdkSig", StandInApi::Failure::Refuse, 20001, "no");
        ZoLiveUtils::instance()->dispatchEvent(ZoLiveEvent::RequestChannelKey, KxAny());
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QMessageBox*>("keyRenewalFailedBox"), kWait);
        QCOMPARE(page->classInfo().agorainfo.sig_key, renewed);
        m_api.clearFailures();
    }

    // Leaving in order: the own tile out of the channel, the board cleared, the tiles hidden, the
    // member list emptied, the tiles taken out of the layout, the signalling channel left and logged
    // out, no MQTT call (neither joined nor connected), the page unregistered; the relogins stop.
    void leavingTheLesson()
    {
        auto* page = makePage<StudentClassWidget>();
        page->StartClass(nullptr, signedInLesson(false), lessonInfo(), false);
        page->slot_onDisconnected(5);
        page->slot_mqtt_connectionLost("gone");
        QVERIFY(m_timers.at(0)->active && m_timers.at(1)->active);
        m_calls->clear();

        QSignalSpy closed(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_class_widget_closed);
        page->destoryMode();
        QVERIFY(!page->isInClass());
        QVERIFY(page->getClassId().isEmpty());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(UserList::instance()->getUserCount(), 0);
        QCOMPARE(page->getVideoList()->count(), 0);
        QCOMPARE(page->findChild<QWidget*>("widget_videos")->layout()->count(), 0);
        QCOMPARE(*m_calls, (QStringList {"imLeaveChannel", "imLogout"}));
        QCOMPARE(Singleton<GlobalDataMgr>::instance()->getCurrentClassWidget(), nullptr);
        QVERIFY(!m_timers.at(0)->active && !m_timers.at(1)->active);

        page->slot_onImLoginFailed(3);
        page->slot_mqtt_loginFailure(3, "x");
        QVERIFY(!m_timers.at(0)->active && !m_timers.at(1)->active);
        QCOMPARE(m_calls->size(), 2);
    }

    // The observer joins muted, has no tile of its own, cannot draw, and nothing opens its
    // microphone: not a member leaving, not a highlight ending, not a permission change.
    void observerStaysMuted()
    {
        fillLesson(m_classId, false);
        auto* page = makePage<SupervisionClassWidget>();
        page->StartClass(nullptr, signedInLesson(false), lessonInfo(), false);
        QVERIFY(page->observerTile() && page->observerTile()->isHidden());
        QVERIFY(page->getMessageWidget()->findChild<QWidget*>("inputMessageWidget")->isHidden());
        QCOMPARE(page->getVideoList()->count(), 2);
        QVERIFY(m_engine->isLocalAudioMuted());

        page->slot_onChannelUserLeaved(kOther);
        QVERIFY(m_engine->isLocalAudioMuted());
        page->slot_onChannelUserLeaved(kTeacher);
        QVERIFY(m_engine->isLocalAudioMuted());
        HighlightPerson highlight;
        highlight.uid = kOther;
        highlight.highlight = 0;
        page->slot_receiveHighlightPerson(from(kTeacher), highlight);
        QVERIFY(m_engine->isLocalAudioMuted());
        FunctionControl control;
        control.uid = QString();
        control.type = 8;
        control.enabled = 1;
        page->slot_receiveFunctionControl(from(kTeacher), control);
        QVERIFY(m_engine->isLocalAudioMuted());
    }

    // A refused media join asks again: Yes tries again with a new hidden tile, No closes the page.
    void observerRetriesARefusedJoin()
    {
        fillLesson(m_classId, false);
        LiveEngine::instance()->setChannelFactory(LiveEngine::ChannelFactory());
        auto* page = makePage<SupervisionClassWidget>();
        MessageCapture capture;
        page->StartClass(nullptr, signedInLesson(false), lessonInfo(), false);
        int boxes = 0;
        for (QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::No}) {
            QMessageBox* box = page->retryBox();
            QVERIFY(box);
            ++boxes;
            QCOMPARE(box->text(), QStringLiteral("加入课堂失败，是否重试？"));
            box->button(answer)->click();
        }
        QCOMPARE(boxes, 3);
        QVERIFY(!page->retryBox());
        QVERIFY(!page->isVisible());
        QCOMPARE(capture.messages().filter("videoTxt join failure").size(), 3);
        // Ben's tile and one observer tile: each retry replaced the refused one.
        QCOMPARE(page->findChildren<WidgetVideoItemS*>().size(), 1 + 1);
    }
};

QTEST_MAIN(TestClassWidget)
#include "test_classwidget.moc"
