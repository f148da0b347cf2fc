#include "biz/im/mqtt/mqttimsdk.h"
#include "live/liveengine.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "mgr/zostrovamgr.h"
#include "standin-server/standinapi.h"
#include "support/impeer.h"
#include "support/lessontransports.h"
#include "support/memberlistbuilder.h"
#include "support/signedinstudent.h"
#include "support/standinclient.h"
#include "support/testlesson.h"
#include "support/testsupport.h"
#include "utility/userlist.h"
#include "widget/classcontrols.h"
#include "widget/classpanels.h"
#include "widget/praisecontroller.h"
#include "widget/praiseeffectswidget.h"
#include "widget/student/widgetinteractionstudent.h"
#include "widget/student/widgetwhiteboardstudent.h"
#include "widget/widgetvideoitemlist.h"
#include "widget/widgetvideoitems.h"
#include "widget/widgetvideotoolstudentrole.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {
const QString kClassId = QStringLiteral("9001"); // the stand-in's lesson of these three
const QString kSelf = StandInApi::demoStudent().id;
const QString kTeacher = StandInApi::demoTeacher().id;
const QString kOther = QStringLiteral("10002");
const QString kClickLike = QStringLiteral("/ClassRecords/clickLike");
constexpr int kWait = 15000;

UserInfo member(const QString& uid, int userType)
{
    UserInfo info;
    info.uid = uid;
    info.userType = userType;
    info.nickname = QStringLiteral("member ") + uid;
    return info;
}

int likeNumOf(const QString& uid)
{
    UserInfo info;
    UserList::instance()->getUserInfoByUid(uid, info);
    return info.likeNum;
}
} // namespace

// A student's page and the teacher in another process, joined by a real broker: the teacher's
// permission orders move the own microphone (the live engine and the tile's button) and the pen
// (the board and the tool strip); praise from the teacher counts on the tiles and shows one trophy
// at a time; the own praise counts once the server has recorded it; nobody but the lesson's teacher
// is obeyed.
class TestClassControls : public QObject
{
    Q_OBJECT
private:
    SignedInStudent m_lesson;
    StandInApi m_api;
    ImPeer m_teacher;
    LiveEngine* m_engine = nullptr;
    std::unique_ptr<QWidget> m_room;
    WidgetVideoItemList m_tiles;
    WidgetWhiteBoardStudent* m_board = nullptr;
    WidgetInteractionStudent* m_strip = nullptr;
    std::unique_ptr<ClassControls> m_controls;
    std::unique_ptr<PraiseController> m_praise;
    QVector<WidgetVideoItem*> m_trophyTargets;

    QPushButton* penButton() const { return m_strip->findChild<QPushButton*>(QStringLiteral("btnPen")); }
    bool ownMicrophoneButtonChecked() const
    {
        auto* own = qobject_cast<WidgetVideoItemS*>(m_tiles.getCurUserWidget());
        return own->studentTool()->audioButton()->isChecked();
    }
    QString likeLabel(const QString& uid) const
    {
        return m_tiles.getWidgetByUid(uid)->findChild<QLabel*>(QStringLiteral("labelPraiseNum"))->text();
    }

    // The teacher peer sends a command; returns once this process received the message it causes.
    template <typename Signal> bool teacherSends(const QJsonObject& command, Signal received)
    {
        QSignalSpy arrived(Singleton<SendAndReceiveMsg>::instance(), received);
        m_teacher.send(command);
        return arrived.wait(kWait) || !arrived.isEmpty();
    }

    QJsonObject functionControl(const QString& sender, const QString& uid, int type, int enabled) const
    {
        return ImPeer::command(QStringLiteral("msg.functionControl"),
            {{"sender", sender}, {"dst", kSelf}, {"uid", uid}, {"type", type}, {"enabled", enabled}});
    }
    QJsonObject praise(const QString& sender, const QString& uid) const
    {
        return ImPeer::command(
            QStringLiteral("msg.encourage"), {{"sender", sender}, {"uid", uid}, {"name", uid}});
    }

private slots:
    void initTestCase()
    {
        qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
        QVERIFY(TestSupport::resetUserFolders());
        QVERIFY(StandInClient::start(m_api, StandInApi::demoStudent()));
        m_lesson.broker().addUser(MqttImSdk::userNameFor(kSelf), QStringLiteral("session"));
        m_lesson.broker().addUser(kSelf, QStringLiteral("key"));
        ImPeer::admit(m_lesson.broker(), kTeacher);
        QString error;
        QVERIFY2(m_lesson.start(kSelf, kClassId, &error), qPrintable(error));

        UserList* members = MemberListBuilder()
                                .member(member(kTeacher, 2))
                                .member(member(kSelf, 1))
                                .own()
                                .member(member(kOther, 1))
                                .fill();

        ZoLiveInitParams params;
        params.userId = kSelf;
        ZoStrovaMgr::instance()->init(params);
        m_engine = ZoStrovaMgr::instance()->engine();
        QVERIFY(m_engine && m_engine->isInitialized());

        // Signalling carries the verified copy of the teacher's orders.
        LessonTransports transports(kClassId, kSelf);
        QVERIFY2(transports.enter(LessonTransports::Both, kWait), qPrintable(transports.error()));

        QVERIFY2(m_teacher.start(), qPrintable(m_teacher.errors().right(2000)));
        m_teacher.send(ImPeer::command(QStringLiteral("user"), {{"uid", kTeacher}, {"classId", kClassId}}));
        QVERIFY(m_teacher.enterLesson(kTeacher, kClassId));

        // The page's parts: tiles, the board with the student's strip, the controls and praise.
        m_room = std::make_unique<QWidget>();
        m_room->resize(1000, 650);
        auto* layout = new QHBoxLayout(m_room.get());
        m_board = new WidgetWhiteBoardStudent(m_room.get());
        layout->addWidget(m_board, 1);
        auto* column = new QVBoxLayout;
        layout->addLayout(column);
        m_tiles.init(*members, m_room.get());
        for (int i = 0; i < m_tiles.count(); ++i)
            column->addWidget(m_tiles.getWidgetByIdx(i));
        m_strip = new WidgetInteractionStudent(m_room.get());
        column->addWidget(m_strip);
        connect(m_board, &WidgetWhiteBoard::signal_setEnablePenBtn, m_strip,
            &WidgetInteraction::slot_setEnablePenBtn);
        m_room->show();

        SendAndReceiveMsg* layer = Singleton<SendAndReceiveMsg>::instance();
        m_controls = std::make_unique<ClassControls>(&m_tiles);
        m_controls->setLesson(testLesson(kClassId, kSelf, false));
        connect(layer, &SendAndReceiveMsg::signal_receiveFunctionControl, m_controls.get(),
            &ClassControls::followFunctionControl);
        connect(
            m_controls.get(), &ClassControls::signal_ownAudioMuted, m_engine, &LiveEngine::muteLocalAudio);
        connect(
            m_controls.get(), &ClassControls::signal_ownPenEnabled, m_board, &WidgetWhiteBoard::setEnablePen);

        m_praise = std::make_unique<PraiseController>(&m_tiles, m_room.get());
        m_praise->setLesson(m_controls->lesson());
        m_praise->setTrophyPresenter([this](QWidget* room, WidgetVideoItem* target) {
            m_trophyTargets.append(target);
            PraiseController::showOverlay(room, target);
        });
        connect(layer, &SendAndReceiveMsg::signal_receiveEncourageMsg, m_praise.get(),
            &PraiseController::slot_receiveEncourageMsg);
    }

    void cleanupTestCase()
    {
        m_teacher.stop();
        m_praise.reset();
        m_controls.reset();
        m_room.reset();
        if (m_engine)
            m_engine->release();
        Singleton<MqttImSdk>::instance()->destory();
    }

    void init()
    {
        m_trophyTargets.clear();
        // Microphone open, its button unchecked, the pen allowed.
        m_engine->muteLocalAudio(false);
        m_tiles.getCurUserWidget()->setAudioChecked(false);
        m_board->setEnablePen(true);
    }

    void theTeachersOrdersMoveTheOwnMicrophoneAndPen_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("enabled");
        QTest::addColumn<bool>("microphoneMuted");
        QTest::addColumn<bool>("penEnabled");
        // An order that gives back starts from a muted microphone and a forbidden pen, one that
        // takes away from an open microphone and an allowed pen; what it does not name stays.
        QTest::newRow("audio taken") << kSelf << 8 << 0 << true << true;
        QTest::newRow("audio given") << kSelf << 8 << 1 << false << false;
        QTest::newRow("drawing taken") << kSelf << 1 << 0 << false << false;
        QTest::newRow("drawing given") << kSelf << 1 << 1 << true << true;
        QTest::newRow("both taken") << kSelf << 9 << 0 << true << false;
        QTest::newRow("both given") << kSelf << 9 << 1 << false << true;
        QTest::newRow("another student's order") << kOther << 9 << 0 << false << true;
    }

    void theTeachersOrdersMoveTheOwnMicrophoneAndPen()
    {
        QFETCH(QString, uid);
        QFETCH(int, type);
        QFETCH(int, enabled);
        QFETCH(bool, microphoneMuted);
        QFETCH(bool, penEnabled);
        if (enabled) {
            // Something to give back.
            m_engine->muteLocalAudio(true);
            m_tiles.getCurUserWidget()->setAudioChecked(true);
            m_board->setEnablePen(false);
        }
        QVERIFY(teacherSends(functionControl(kTeacher, uid, type, enabled),
            &SendAndReceiveMsg::signal_receiveFunctionControl));
        QCOMPARE(m_engine->isLocalAudioMuted(), microphoneMuted);
        QCOMPARE(ownMicrophoneButtonChecked(), microphoneMuted);
        QCOMPARE(penButton()->isEnabled(), penEnabled);
        // The member's control flags belong to the teacher's page; the student's are not touched.
        QCOMPARE(UserList::instance()->getCurUser().disabledFunctions, 0);
    }

    // Permission orders and praise from anybody but the lesson's teacher change nothing: a message
    // that names another sender than the account that sent it does not even reach the page.
    void onlyTheLessonsTeacherIsObeyed()
    {
        SendAndReceiveMsg* layer = Singleton<SendAndReceiveMsg>::instance();
        QSignalSpy controls(layer, &SendAndReceiveMsg::signal_receiveFunctionControl);
        QSignalSpy praises(layer, &SendAndReceiveMsg::signal_receiveEncourageMsg);
        m_teacher.send(functionControl(kOther, kSelf, 9, 0));
        m_teacher.send(praise(kOther, kOther));
        m_teacher.send(praise(kOther, kSelf));
        // The teacher's own order for another student, sent after them, bounds the wait.
        QVERIFY(teacherSends(
            functionControl(kTeacher, kOther, 9, 0), &SendAndReceiveMsg::signal_receiveFunctionControl));
        QCOMPARE(controls.count(), 1);
        QCOMPARE(praises.count(), 0);
        QVERIFY(!m_engine->isLocalAudioMuted());
        QVERIFY(!ownMicrophoneButtonChecked());
        QVERIFY(penButton()->isEnabled());
        QCOMPARE(likeNumOf(kOther), 0);
        QCOMPARE(likeNumOf(kSelf), 0);
        QVERIFY(!m_praise->isTrophyShowing());
        QCOMPARE(m_api.callsTo(kClickLike).size(), 0);
    }

    // The teacher praises another student twice in quick succession: both count, one trophy flies
    // to that student's tile.
    void twoQuickPraisesCountTwoAndShowOneTrophy()
    {
        const int before = likeNumOf(kOther);
        // Whether a trophy was showing when each praise had been handled.
        QVector<bool> showing;
        QMetaObject::Connection watch = connect(Singleton<SendAndReceiveMsg>::instance(),
            &SendAndReceiveMsg::signal_receiveEncourageMsg, this,
            [this, &showing] { showing.append(m_praise->isTrophyShowing()); });
        m_teacher.send(praise(kTeacher, kOther));
        m_teacher.send(praise(kTeacher, kOther));
        QTRY_COMPARE_WITH_TIMEOUT(showing.size(), 2, kWait);
        disconnect(watch);
        QCOMPARE(showing, QVector<bool>({true, true}));
        QCOMPARE(likeNumOf(kOther), before + 2);
        QCOMPARE(likeLabel(kOther), QStringLiteral("x%1").arg(before + 2));
        QTRY_VERIFY_WITH_TIMEOUT(!m_praise->isTrophyShowing(), kWait);
        QCOMPARE(m_trophyTargets, QVector<WidgetVideoItem*> {m_tiles.getWidgetByUid(kOther)});
        QVERIFY(m_room->findChildren<PraiseEffectsWidget*>().isEmpty());
    }

    // Praise for somebody without a tile: the trophy shows without a flight, nothing counts.
    void praiseForAMemberWithoutATileShowsTheTrophyOnly()
    {
        QVERIFY(teacherSends(
            praise(kTeacher, QStringLiteral("9999")), &SendAndReceiveMsg::signal_receiveEncourageMsg));
        QTRY_VERIFY_WITH_TIMEOUT(!m_praise->isTrophyShowing(), kWait);
        QCOMPARE(m_trophyTargets, QVector<WidgetVideoItem*> {nullptr});
        QCOMPARE(UserList::instance()->getUserCount(), 3);
    }

    // The chat panel and the spacer in its place; the screen cut hides the classroom window unless
    // Shift is held, and its end shows it again; keys go on to the window event hub.
    void panelsScreenCutAndKeys()
    {
        ClassPanels panels;
        QWidget chat(m_room.get());
        QWidget spacer(m_room.get());
        panels.setChatPanel(&chat, &spacer);
        panels.setRoom(m_room.get());
        QVERIFY(panels.isChatShown() && !chat.isHidden() && spacer.isHidden());
        panels.toggleChat();
        QVERIFY(!panels.isChatShown() && chat.isHidden() && !spacer.isHidden());
        panels.toggleChat();
        panels.hideChat();
        QVERIFY(!panels.isChatShown() && chat.isHidden() && !spacer.isHidden());

        QSignalSpy keys(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_keyEvent);
        panels.startCutImage();
        QVERIFY(!m_room->isVisible());
        panels.finishCutImage();
        QVERIFY(m_room->isVisible());
        QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        panels.keyPressed(&shift);
        QVERIFY(panels.isShiftPressed());
        panels.startCutImage();
        QVERIFY(m_room->isVisible());
        panels.finishCutImage();
        QVERIFY(!panels.isShiftPressed());
        QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        panels.keyPressed(&pageDown);
        QCOMPARE(keys.count(), 2);
    }

    // Praise for the user itself counts, and shows the trophy, only once the server recorded it.
    void theOwnPraiseWaitsForTheServer_data()
    {
        QTest::addColumn<bool>("recorded");
        QTest::newRow("recorded") << true;
        QTest::newRow("refused") << false;
    }

    void theOwnPraiseWaitsForTheServer()
    {
        QFETCH(bool, recorded);
        m_api.clearCalls();
        m_api.clearFailures();
        if (recorded)
            m_api.setDelay(kClickLike, 1500);
        else
            m_api.setFailure(kClickLike, StandInApi::Failure::Refuse, 20001, QStringLiteral("no"));
        const int before = likeNumOf(kSelf);
        QSignalSpy liked(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_change_like);
        QVERIFY(teacherSends(praise(kTeacher, kSelf), &SendAndReceiveMsg::signal_receiveEncourageMsg));
        QTRY_COMPARE_WITH_TIMEOUT(m_api.callsTo(kClickLike).size(), 1, kWait);
        const RecordedRequest request = m_api.lastCallTo(kClickLike).request;
        QCOMPARE(request.formValue(QStringLiteral("class_id")), kClassId);
        QCOMPARE(request.formValue(QStringLiteral("tid")), kTeacher);
        if (recorded) {
            // The server has not answered yet.
            QCOMPARE(likeNumOf(kSelf), before);
            QVERIFY(!m_praise->isTrophyShowing());
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_praise->pendingReports(), 0, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!m_praise->isTrophyShowing(), kWait);
        const int after = before + (recorded ? 1 : 0);
        QCOMPARE(likeNumOf(kSelf), after);
        QCOMPARE(likeLabel(kSelf), QStringLiteral("x%1").arg(after));
        QCOMPARE(m_trophyTargets,
            recorded ? QVector<WidgetVideoItem*> {m_tiles.getCurUserWidget()} : QVector<WidgetVideoItem*> {});
        QCOMPARE(liked.count(), recorded ? 1 : 0);
        if (recorded)
            QCOMPARE(liked.first().first().toUInt(), uint(after));
        m_api.clearFailures();
    }
};

QTEST_MAIN(TestClassControls)
#include "test_classcontrols.moc"
