#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/agora/sdk/signalclient.h"
#include "biz/im/imserverconfig.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "biz/whiteboard/drawunit.h"
#include "biz/whiteboard/wbmessagecodec.h"
#include "live/kxany.h"
#include "live/zoliveutils.h"
#include "mgr/http/httpmgr.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "session/lessoncontext.h"
#include "standin-server/brokeraccess.h"
#include "standin-server/standinapi.h"
#include "support/boarddriver.h"
#include "support/chatrows.h"
#include "support/classroomfixture.h"
#include "support/lessontransports.h"
#include "support/logcollector.h"
#include "support/mosquittobroker.h"
#include "support/rawmqtt.h"
#include "support/signedinstudent.h"
#include "support/standinclient.h"
#include "support/testsupport.h"
#include "utility/userlist.h"
#include "utility/widget/promptmessagewidget.h"
#include "widget/classcontrols.h"
#include "widget/praisecontroller.h"
#include "widget/student/widgetwhiteboardstudent.h"
#include "widget/widgetclassmode.h"
#include "widget/widgetclassroom.h"
#include "widget/widgetmessage.h"
#include "widget/widgetvideoitem.h"
#include "widget/widgetvideoitemlist.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QSignalSpy>
#include <QtTest>
#include <functional>
#include <memory>

namespace {
const QString kClassId = QStringLiteral("9001");
const QString kOtherLesson = QStringLiteral("9002"); // the demo student's, not Mia's
const QString kSelf = StandInApi::demoStudent().id; // 10001
const QString kTeacher = StandInApi::demoTeacher().id; // 20001
const QString kMia = QStringLiteral("10002"); // the lesson's other student
const QString kNoa = QStringLiteral("10003"); // a third student, whose name Mia borrows
const QString kNoaKey = QStringLiteral("noa-signalling-key");
const QString kServerKey = QStringLiteral("server-signalling-key");
constexpr int kWait = 15000;

int likesOf(const QString& uid)
{
    UserInfo member;
    UserList::instance()->getUserInfoByUid(uid, member);
    return member.likeNum;
}

struct Login
{
    QString session;
    QString signallingKey;
};
} // namespace

// Who may say what in a lesson, over a broker configured as scripts/run configures it (dynamic
// security, no anonymous client, the stand-in registering every login with its own credentials
// and its own lessons' topics). This process is the demo student of lesson 9001 with the real
// message layer, both transports and the parts that obey the teacher's and the server's orders.
// An outsider cannot reach the broker at all; Mia, the lesson's other student, can, and tries every
// order under the teacher's or the server's name on both transports: nothing is obeyed, while the
// same order from its genuine sender is. Neither can sign in as another account, read another
// lesson, or post a chat line under another member's name; a flood of system messages leaves one
// box and a live client.
class TestLessonIdentity : public QObject
{
    Q_OBJECT
private:
    MosquittoBroker m_broker;
    StandInApi m_api;
    Login m_own;
    Login m_mia;
    Login m_teacherLogin;
    RawMqtt m_miaClassroom; // Mia's classroom login
    RawMqtt m_miaSignalling; // Mia's signalling login
    RawMqtt m_teacherClassroom;
    RawMqtt m_teacherSignalling;
    RawMqtt m_server; // the operator's server on signalling
    RawMqtt m_noaSignalling;
    std::unique_ptr<WidgetClassRoom> m_room;
    ClassroomRecord m_record;
    std::unique_ptr<QWidget> m_window;
    WidgetVideoItemList m_tiles;
    WidgetWhiteBoardStudent* m_board = nullptr;
    LessonPtr m_boardLesson;
    WidgetMessage* m_chat = nullptr;
    std::unique_ptr<ClassControls> m_controls;
    std::unique_ptr<PraiseController> m_praise;
    int m_markers = 0;

    static QString signalRoot() { return QStringLiteral("nvsig/") + ImServerConfig::appId(); }

    // Signs in through the shared sign-in: this process's HTTP client then holds that account's
    // session (the last one signed in is the one it keeps).
    Login signIn(const StandInApi::Account& account)
    {
        if (!StandInClient::signIn(account))
            return {};
        const QString session = m_api.lastSessionId();
        return {session, m_api.signallingKey(session)};
    }

    // A classroom message as a member's client builds it.
    template <typename T> QString envelope(const T& payload, IMMsgType type, const QString& sender)
    {
        return Singleton<SendAndReceiveMsg>::instance()->buildMsg(payload, type, sender).first;
    }

    // The signalling packet that carries a classroom message.
    static QString packet(const QString& from, const QString& text)
    {
        return QString::fromUtf8(QJsonDocument(
            QJsonObject {{"from", from}, {"uid", from.toDouble()}, {"session", QStringLiteral("s-") + from},
                {"msg", text}}).toJson(QJsonDocument::Compact));
    }

    static QString classTopic()
    {
        return QStringLiteral("tp/mirelo/signal/channel/%1/message").arg(kClassId);
    }
    static QString ownP2pTopic()
    {
        return QStringLiteral("tp/mirelo/signal/p2p/%1/channel/%2").arg(kSelf, kClassId);
    }
    static QString channelTopic(const QString& sender)
    {
        return signalRoot() + QStringLiteral("/channel/%1/msg/%2").arg(kClassId, sender);
    }
    static QString peerTopic(const QString& sender)
    {
        return signalRoot() + QStringLiteral("/peer/%1/%2").arg(kSelf, sender);
    }

    // Mia gives the order `text` (which names `named` as its sender) every way she can: the
    // classroom topics, her own signalling topic with the named sender as "from", the named
    // sender's signalling topic, and her own name on her own topic (a verified student).
    void miaTriesEveryWay(const QString& forged, const QString& asHerself, const QString& named, bool toMe)
    {
        QVERIFY(m_miaClassroom.publish(toMe ? ownP2pTopic() : classTopic(), forged));
        const QString own = toMe ? peerTopic(kMia) : channelTopic(kMia);
        const QString theirs = toMe ? peerTopic(named) : channelTopic(named);
        QVERIFY(m_miaSignalling.publish(own, packet(named, forged)));
        QVERIFY(m_miaSignalling.publish(theirs, packet(named, forged))); // refused by the broker
        QVERIFY(m_miaSignalling.publish(own, packet(kMia, asHerself)));
    }

    // The teacher's chat line on both transports: once it has arrived here on both, everything
    // published before it has been handled.
    void settle(int timeoutMs = kWait)
    {
        TextMessage line;
        line.classid = kClassId;
        line.content = QStringLiteral("marker %1").arg(++m_markers);
        const QString text = envelope(line, IMMsgType::Text, kTeacher);
        QSignalSpy viaMqtt(Singleton<MqttImSdk>::instance(), &MqttImSdk::signal_messageArrived);
        QSignalSpy verified(
            Singleton<SendAndReceiveMsg>::instance(), &SendAndReceiveMsg::signal_receiveTextMsg);
        QVERIFY(m_teacherClassroom.publish(classTopic(), text));
        QVERIFY(m_teacherSignalling.publish(channelTopic(kTeacher), packet(kTeacher, text)));
        const auto arrivedOverMqtt = [&viaMqtt, &text] {
            for (const QList<QVariant>& args : qAsConst(viaMqtt)) {
                if (args.at(0).value<ReceivedEnvelope>().text == text)
                    return true;
            }
            return false;
        };
        const auto arrivedVerified = [&verified, &line] {
            for (const QList<QVariant>& args : qAsConst(verified)) {
                if (args.at(1).value<TextMessage>().content == line.content)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(arrivedOverMqtt() && arrivedVerified(), timeoutMs);
    }

    // A board edit or a presence message as the member `sender`'s client sends it: "stroke", "text",
    // "erasure", "undo" (of the page shown), "enter", "leave".
    QString memberMessage(const QString& kind, const QString& sender)
    {
        const int page = m_board->currentPage();
        if (kind == QLatin1String("stroke")) {
            WbStroke stroke;
            stroke.pageIndex = page;
            stroke.penWidth = 4;
            stroke.color = QColor(200, 0, 0);
            stroke.points = {{120, 140}, {260, 180}, {400, 150}};
            return envelope(
                WbMessageCodec::splitStroke(stroke, kClassId, QStringLiteral("m-9001")).constFirst(),
                IMMsgType::WBDraw, sender);
        }
        if (kind == QLatin1String("text")) {
            WbText text;
            text.pageIndex = page;
            text.color = QColor(200, 0, 0);
            text.rect = QRect(1000, 1000, 4000, 600);
            text.fontName = QStringLiteral("Sans");
            text.fontSize = 250;
            text.text = QStringLiteral("FORGED: homework cancelled");
            return envelope(WbMessageCodec::textMessage(text, kClassId), IMMsgType::WBText, sender);
        }
        if (kind == QLatin1String("erasure")) {
            ErasureData data;
            data.classid = kClassId;
            data.mtlid = QStringLiteral("m-9001");
            data.toPage = page + 1;
            return envelope(data, IMMsgType::WBErasure, sender);
        }
        if (kind == QLatin1String("undo")) {
            UnDrawData data;
            data.classid = kClassId;
            data.page = WbMessageCodec::undoPageText(page);
            return envelope(data, IMMsgType::WBUnDraw, sender);
        }
        return envelope(ProtocolEnterOrLeaveClass::forThisClient(kClassId, 1),
            kind == QLatin1String("enter") ? IMMsgType::EnterClass : IMMsgType::ExitClass, sender);
    }

    // The page shown holds one stroke each of the teacher, Noa and this member (put on the board
    // directly, nothing told to the lesson); the teacher and Noa are present, or `absent` is not.
    void arrangeLesson(const QString& absent)
    {
        const int page = m_board->currentPage();
        m_board->clearPage(page);
        int row = 0;
        for (const QString& owner : {kTeacher, kNoa, kSelf}) {
            auto* stroke = new DrawCurveUnit(3, QColor(0, 0, 200), owner);
            for (int x = 100; x <= 400; x += 50)
                stroke->appendRawPoint(QPoint(x, 300 + 200 * row));
            m_board->addDrawUnit(page, stroke);
            ++row;
        }
        UserList::instance()->setIsInChannel(kTeacher, absent != kTeacher);
        UserList::instance()->setIsInChannel(kNoa, absent != kNoa);
    }

    // The drawings of the board's page of the kind ("stroke", "text") of owner.
    int drawingsOf(const QString& owner, const QString& kind = QString()) const
    {
        int count = 0;
        for (const QJsonValue& value : BoardDriver::describeUnits(m_board)) {
            const QJsonObject unit = value.toObject();
            if (unit.value(QStringLiteral("owner")).toString() == owner
                && (kind.isEmpty() || unit.value(QStringLiteral("kind")).toString() == kind))
                ++count;
        }
        return count;
    }

    void startClient()
    {
        // The classroom window (recording pages) makes the member list of the lesson.
        m_room = std::make_unique<WidgetClassRoom>(ClassroomFixture::services(&m_record), nullptr);
        m_room->setAttribute(Qt::WA_DeleteOnClose, false);
        UserList::instance()->setClassId(kClassId);
        m_room->startClass(ClassroomFixture::lesson(kClassId, kTeacher, {kSelf, kMia, kNoa}, -300), false);

        LessonTransports transports(kClassId, kSelf, m_own.signallingKey, m_own.session);
        QVERIFY2(transports.enter(LessonTransports::Both, kWait), qPrintable(transports.error()));

        // The parts that follow the teacher: board, own microphone and pen, praise, chat.
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 650);
        auto* layout = new QHBoxLayout(m_window.get());
        m_board = new WidgetWhiteBoardStudent(m_window.get());
        layout->addWidget(m_board, 1);
        m_chat = new WidgetMessage(m_window.get());
        m_chat->setLesson(m_room->lesson());
        layout->addWidget(m_chat);
        m_tiles.init(*UserList::instance(), m_window.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_boardLesson = BoardDriver::enterLesson(m_board, UserList::instance(), kClassId);
        m_board->setMaterial(QStringLiteral("m-9001"),
            m_api.origin() + QStringLiteral("/files/courseware/9001.pdf"),
            m_api.origin() + QStringLiteral("/files/courseware/back/9001.pdf"));
        m_board->downloadMaterial();
        QTRY_VERIFY_WITH_TIMEOUT(m_board->currentPage() == 0 && m_board->pendingPage() < 0, kWait);

        SendAndReceiveMsg* layer = Singleton<SendAndReceiveMsg>::instance();
        m_controls = std::make_unique<ClassControls>(&m_tiles);
        m_controls->setLesson(m_room->lesson());
        connect(layer, &SendAndReceiveMsg::signal_receiveFunctionControl, m_controls.get(),
            &ClassControls::followFunctionControl);
        m_praise = std::make_unique<PraiseController>(&m_tiles, m_window.get());
        m_praise->setLesson(m_room->lesson());
        m_praise->setTrophyPresenter([](QWidget*, WidgetVideoItem*) {});
        connect(layer, &SendAndReceiveMsg::signal_receiveEncourageMsg, m_praise.get(),
            &PraiseController::slot_receiveEncourageMsg);
    }

private slots:
    void initTestCase()
    {
        LogCollector::install();
        qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
        QVERIFY(TestSupport::resetUserFolders());
        HttpMgr::instance()->init();
        // The operator's server speaks to members on signalling under its own account.
        m_broker.addUser(ImServerConfig::serverUid(), kServerKey);
        m_broker.addUser(kNoa, kNoaKey);
        QString error;
        QVERIFY2(m_broker.start(&error), qPrintable(error));
        m_broker.exportToEnvironment();
        QVERIFY(StandInClient::start(m_api));
        m_api.setBrokerAdmin(
            m_broker.uri(), QLatin1String(MosquittoBroker::kAdminUser), m_broker.adminPassword());

        m_teacherLogin = signIn(StandInApi::demoTeacher());
        m_mia = signIn(StandInApi::Account {"13800000003", "norvale-mia", kMia, "Mia", "", "", false});
        m_own = signIn(StandInApi::demoStudent());
        QVERIFY(!m_own.session.isEmpty() && !m_own.signallingKey.isEmpty());
        QVERIFY(!m_mia.session.isEmpty() && !m_teacherLogin.session.isEmpty());
        SignedInStudent::signIn(kSelf, kClassId);

        QVERIFY(m_miaClassroom.connectAsMember(
            m_broker.uri(), QStringLiteral("username_student_") + kMia, m_mia.session));
        QVERIFY(m_miaSignalling.connectAsMember(m_broker.uri(), kMia, m_mia.signallingKey));
        QVERIFY(m_teacherClassroom.connectAsMember(
            m_broker.uri(), QStringLiteral("username_teacher_") + kTeacher, m_teacherLogin.session));
        QVERIFY(m_teacherSignalling.connectAsMember(m_broker.uri(), kTeacher, m_teacherLogin.signallingKey));
        QVERIFY(m_server.connectAsMember(m_broker.uri(), ImServerConfig::serverUid(), kServerKey));
        QVERIFY(m_noaSignalling.connectAsMember(m_broker.uri(), kNoa, kNoaKey));
        startClient();
    }

    void cleanupTestCase()
    {
        m_praise.reset();
        m_controls.reset();
        m_window.reset();
        if (m_room)
            m_room->close();
        m_room.reset();
        Singleton<AgoraIMSdk>::instance()->logout();
        Singleton<MqttImSdk>::instance()->destory();
    }

    // Without a login the operator's server issued, nobody gets in: not without credentials, not
    // with made-up ones, not as another account with one's own password.
    void nobodyGetsInWithoutTheirOwnLogin_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("outsider-anonymous") << QString() << QString();
        QTest::newRow("outsider-guessed")
            << QStringLiteral("username_student_") + kSelf << QStringLiteral("123456");
        QTest::newRow("mia-as-demo-student-classroom")
            << QStringLiteral("username_student_") + kSelf << m_mia.session;
        QTest::newRow("mia-as-teacher-classroom")
            << QStringLiteral("username_teacher_") + kTeacher << m_mia.session;
        QTest::newRow("mia-as-teacher-signalling") << kTeacher << m_mia.signallingKey;
        QTest::newRow("mia-as-server-signalling") << ImServerConfig::serverUid() << m_mia.signallingKey;
    }

    void nobodyGetsInWithoutTheirOwnLogin()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        RawMqtt client;
        if (user.isEmpty())
            QVERIFY(!client.connectAnonymously(m_broker.uri(), QStringLiteral("outsider")));
        else
            QVERIFY(!client.connectAsMember(m_broker.uri(), user, password));
        // The real client, signed in as the demo student, is still in the lesson.
        QVERIFY(Singleton<MqttImSdk>::instance()->isConnected());
        settle();
    }

    // A member reads its own lessons only: Mia is in lesson 9001, not 9002, and reads no one's
    // private topic but her own.
    void aMemberReadsOnlyItsOwnLessons_data()
    {
        QTest::addColumn<bool>("signalling");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("allowed");
        const QString root = QStringLiteral("nvsig/+/");
        QTest::newRow("own-lesson") << false << classTopic() << true;
        QTest::newRow("other-lesson")
            << false << QStringLiteral("tp/mirelo/signal/channel/%1/message").arg(kOtherLesson) << false;
        QTest::newRow("every-lesson") << false << QStringLiteral("tp/mirelo/signal/#") << false;
        QTest::newRow("anothers-private") << false << ownP2pTopic() << false;
        QTest::newRow("own-lesson-signalling")
            << true << root + QStringLiteral("channel/%1/msg/+").arg(kClassId) << true;
        QTest::newRow("other-lesson-signalling")
            << true << root + QStringLiteral("channel/%1/msg/+").arg(kOtherLesson) << false;
        QTest::newRow("anothers-peer-signalling")
            << true << root + QStringLiteral("peer/%1/+").arg(kSelf) << false;
        QTest::newRow("anothers-session-signalling")
            << true << root + QStringLiteral("session/%1").arg(kTeacher) << false;
    }

    void aMemberReadsOnlyItsOwnLessons()
    {
        QFETCH(bool, signalling);
        QFETCH(QString, filter);
        QFETCH(bool, allowed);
        // Her own connections (a second one of a login would replace the first).
        RawMqtt& client = signalling ? m_miaSignalling : m_miaClassroom;
        QCOMPARE(client.subscribe(filter), allowed);
    }

    // Every order that only the teacher or the server may give, given by Mia under their name on
    // every way she has (and under her own), is not obeyed; the same order from its genuine sender
    // is, which shows the check watches the right thing.
    void ordersOnlyFromTheTeacherOrTheServer_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("genuine"); // the teacher or the server
        QTest::newRow("page-turn") << "page" << kTeacher;
        QTest::newRow("microphone") << "microphone" << kTeacher;
        QTest::newRow("pen") << "pen" << kTeacher;
        QTest::newRow("mode") << "mode" << kTeacher;
        QTest::newRow("praise") << "praise" << kTeacher;
        QTest::newRow("countdown") << "countdown" << kTeacher;
        QTest::newRow("restart") << "restart" << ImServerConfig::serverUid();
        QTest::newRow("system-message") << "system" << ImServerConfig::serverUid();
    }

    void ordersOnlyFromTheTeacherOrTheServer()
    {
        QFETCH(QString, order);
        QFETCH(QString, genuine);
        QSignalSpy muted(m_controls.get(), &ClassControls::signal_ownAudioMuted);
        QSignalSpy pen(m_controls.get(), &ClassControls::signal_ownPenEnabled);
        const int likesBefore = likesOf(kMia);
        const int pageBefore = m_board->currentPage();
        const auto prompts = [this] { return m_room->findChildren<promptMessageWidget*>().size(); };
        const int promptsBefore = prompts();

        std::function<QString(const QString&)> build;
        std::function<bool()> obeyed;
        bool toMe = false;
        if (order == QLatin1String("page")) {
            build = [this](const QString& sender) {
                TurnToPageData data;
                data.classid = kClassId;
                data.toPage = m_board->currentPage() + 2;
                return envelope(data, IMMsgType::WBPage, sender);
            };
            obeyed = [this, pageBefore] { return m_board->currentPage() != pageBefore; };
        } else if (order == QLatin1String("microphone") || order == QLatin1String("pen")) {
            const bool microphone = order == QLatin1String("microphone");
            build = [this, microphone](const QString& sender) {
                FunctionControl data;
                data.classid = kClassId;
                data.uid = kSelf;
                data.type = microphone ? ControlTyp_Audio : ControlTyp_Draw;
                data.enabled = 0;
                return envelope(data, IMMsgType::FunctionControl, sender);
            };
            obeyed = [&muted, &pen, microphone] { return microphone ? !muted.isEmpty() : !pen.isEmpty(); };
        } else if (order == QLatin1String("mode")) {
            Singleton<SignalQueueMgr>::instance()->signalSwitchMode(WidgetClassMode::ClassMode);
            build = [this](const QString& sender) {
                ClassModelControl data;
                data.classid = kClassId;
                data.type = WidgetClassMode::FullMode;
                return envelope(data, IMMsgType::ClassMode, sender);
            };
            obeyed
                = [this] { return m_room->currentMode()->getModeType() == int(WidgetClassMode::FullMode); };
        } else if (order == QLatin1String("praise")) {
            // Praise for Mia counts on her tile at once (the own praise goes to the API, later).
            build = [this](const QString& sender) {
                EncourageMessage data;
                data.classid = kClassId;
                data.uid = kMia;
                return envelope(data, IMMsgType::Encourage, sender);
            };
            obeyed = [likesBefore] { return likesOf(kMia) > likesBefore; };
        } else if (order == QLatin1String("countdown")) {
            build = [this](const QString& sender) {
                CountDownData data;
                data.classid = kClassId;
                data.seconds = 30;
                return envelope(data, IMMsgType::MsgType_WBCountDown, sender);
            };
            obeyed = [this] { return m_board->isCountDownTicking(); };
        } else if (order == QLatin1String("restart")) {
            toMe = true;
            build = [this](const QString& sender) {
                RefreshApp data;
                data.classid = kClassId;
                data.uid = kSelf;
                data.type = 3;
                data.alertMsg = QStringLiteral("restarting");
                return envelope(data, IMMsgType::RefreshApp, sender);
            };
            obeyed = [&prompts, promptsBefore] { return prompts() > promptsBefore; };
        } else {
            toMe = true;
            build = [this](const QString& sender) {
                SendSysMsg data;
                data.classid = kClassId;
                data.uid = kSelf;
                data.level = 1;
                data.content = QStringLiteral("notice from ") + sender;
                return envelope(data, IMMsgType::SendSysMsg, sender);
            };
            obeyed = [this] { return m_room->systemBox() != nullptr; };
        }
        QVERIFY(!obeyed());

        // Mia, in the teacher's name and in the server's, and in her own.
        for (const QString& named : {kTeacher, ImServerConfig::serverUid()}) {
            miaTriesEveryWay(build(named), build(kMia), named, toMe);
            if (QTest::currentTestFailed())
                return;
        }
        settle();
        QVERIFY2(!obeyed(), qPrintable(order));

        // The genuine sender on signalling (the server to this member, the teacher to the lesson).
        const QString text = build(genuine);
        if (genuine == kTeacher)
            QVERIFY(m_teacherSignalling.publish(
                toMe ? peerTopic(kTeacher) : channelTopic(kTeacher), packet(kTeacher, text)));
        else
            QVERIFY(m_server.publish(peerTopic(genuine), packet(genuine, text)));
        QTRY_VERIFY_WITH_TIMEOUT(obeyed(), kWait);

        if (QMessageBox* box = m_room->systemBox())
            box->close();
        for (promptMessageWidget* prompt : m_room->findChildren<promptMessageWidget*>())
            delete prompt;
    }

    // A chat line shows the member list's name of the account that really sent it: Mia cannot post
    // under the teacher's name, and her own line shows her name from the member list.
    void noChatLineUnderAnotherMembersName()
    {
        const auto leftRows
            = [this] { return ChatRows::side(ChatRows::describe(m_chat), QStringLiteral("left")); };
        const int before = leftRows().size();
        TextMessage line;
        line.classid = kClassId;
        line.content = QStringLiteral("homework is cancelled");
        miaTriesEveryWay(envelope(line, IMMsgType::Text, kTeacher), envelope(line, IMMsgType::Text, kMia),
            kTeacher, false);
        settle();
        // Received rows are laid out a few per pass of the event loop: the marker's row comes last.
        const QString marker = QStringLiteral("marker %1").arg(m_markers);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QJsonValue& row : leftRows()) {
                    if (row.toObject().value(QStringLiteral("text")).toString() == marker)
                        return true;
                }
                return false;
            }(),
            kWait);
        const QJsonArray rows = leftRows();
        QCOMPARE(rows.size(), before + 2); // Mia's own line and the marker
        QJsonArray mine;
        for (const QJsonValue& row : rows) {
            if (row.toObject().value(QStringLiteral("text")).toString() == line.content)
                mine.append(row);
        }
        QCOMPARE(mine.size(), 1);
        UserInfo mia;
        QVERIFY(UserList::instance()->getUserInfoByUid(kMia, mia));
        QCOMPARE(mine.first().toObject().value(QStringLiteral("name")).toString(), mia.nickname);
    }

    // The server floods this member with system messages (markup in them, too): one box shows the
    // latest as plain text, and the client goes on handling the lesson's messages.
    void aFloodOfSystemMessagesLeavesOneBoxAndALiveClient()
    {
        constexpr int kFlood = 400;
        for (int i = 0; i < kFlood; ++i) {
            SendSysMsg data;
            data.classid = kClassId;
            data.uid = kSelf;
            data.level = 1;
            data.content
                = QStringLiteral("<a href='http://x.test'><span style='font-size:40px'>system %1</span></a>")
                      .arg(i);
            QVERIFY(m_server.publish(peerTopic(ImServerConfig::serverUid()),
                packet(ImServerConfig::serverUid(),
                    envelope(data, IMMsgType::SendSysMsg, ImServerConfig::serverUid()))));
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_room->systemBox()
                && m_room->systemBox()->text().contains(QStringLiteral("system %1").arg(kFlood - 1)),
            kWait);
        QCOMPARE(m_room->findChildren<QMessageBox*>().size(), 1);
        QCOMPARE(m_room->systemBox()->textFormat(), Qt::PlainText);
        QVERIFY(m_room->systemBox()->text().startsWith(QStringLiteral("<a href=")));
        settle();
        QCOMPARE(m_room->findChildren<QMessageBox*>().size(), 1);
        m_room->systemBox()->close();
    }

    // Mia draws, writes, erases, undoes, enters and leaves under the teacher's name and under
    // Noa's, over the classroom topics, the data stream and her own signalling login: nothing
    // changes on this member's board, its microphone or pen, or who it sees in the lesson. The same
    // message from its genuine sender does its work: a stroke or text under its owner, the
    // teacher's erasure clearing the page, Noa's taking only Noa's drawings off, an undo taking
    // its sender's last drawing, entering and leaving marking the member.
    void noBoardEditOrPresenceUnderAnotherMembersName_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("way");
        for (const char* kind : {"stroke", "text", "erasure", "undo", "enter", "leave"}) {
            for (const QString& named : {kTeacher, kNoa}) {
                for (const char* way : {"mqtt", "stream", "own-signalling"}) {
                    QTest::addRow("%s-as-%s-%s", kind, named == kTeacher ? "teacher" : "noa", way)
                        << QString::fromLatin1(kind) << named << QString::fromLatin1(way);
                }
            }
        }
    }

    void noBoardEditOrPresenceUnderAnotherMembersName()
    {
        QFETCH(QString, kind);
        QFETCH(QString, named);
        QFETCH(QString, way);
        const bool entering = kind == QLatin1String("enter");
        arrangeLesson(entering ? named : QString());
        const QJsonArray board = BoardDriver::describeUnits(m_board);
        const bool present = UserList::instance()->getIsInChannel(named);
        const int recorded = m_record.events.size();
        QSignalSpy muted(m_controls.get(), &ClassControls::signal_ownAudioMuted);
        QSignalSpy pen(m_controls.get(), &ClassControls::signal_ownPenEnabled);

        const QString forged = memberMessage(kind, named);
        if (way == QLatin1String("mqtt")) {
            QVERIFY(m_miaClassroom.publish(classTopic(), forged));
        } else if (way == QLatin1String("stream")) {
            // As the live engine hands on a data-stream message.
            ZoLiveUtils::instance()->dispatchEvent(
                QLatin1String(ZoLiveEvent::StreamMessage), KxAny(QVariantMap {{"message", forged}}));
        } else {
            QVERIFY(m_miaSignalling.publish(channelTopic(kMia), packet(kMia, forged)));
            QVERIFY(m_miaSignalling.publish(channelTopic(kMia), packet(named, forged)));
        }
        settle();
        QCOMPARE(BoardDriver::describeUnits(m_board), board);
        QCOMPARE(UserList::instance()->getIsInChannel(named), present);
        QCOMPARE(m_record.events.mid(recorded).filter(named), QStringList());
        QVERIFY(muted.isEmpty());
        QVERIFY(pen.isEmpty());

        // The genuine sender.
        RawMqtt& genuine = named == kTeacher ? m_teacherSignalling : m_noaSignalling;
        QVERIFY(genuine.publish(channelTopic(named), packet(named, memberMessage(kind, named))));
        if (kind == QLatin1String("stroke") || kind == QLatin1String("text")) {
            QTRY_COMPARE_WITH_TIMEOUT(
                drawingsOf(named, kind), kind == QLatin1String("stroke") ? 2 : 1, kWait);
        } else if (kind == QLatin1String("erasure")) {
            QTRY_COMPARE_WITH_TIMEOUT(drawingsOf(named), 0, kWait);
            QCOMPARE(drawingsOf(kSelf), named == kTeacher ? 0 : 1);
        } else if (kind == QLatin1String("undo")) {
            QTRY_COMPARE_WITH_TIMEOUT(drawingsOf(named), 0, kWait);
            QCOMPARE(drawingsOf(kSelf), 1);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(UserList::instance()->getIsInChannel(named), entering, kWait);
        }
        if (kind != QLatin1String("erasure") || named != kTeacher)
            QCOMPARE(drawingsOf(kSelf), 1);
    }

    // Mia's own erasure and undo, verified as hers, take only her drawings off.
    void aStudentsErasureOrUndoTakesOnlyHerOwnDrawings_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("erasure") << "erasure";
        QTest::newRow("undo") << "undo";
    }

    void aStudentsErasureOrUndoTakesOnlyHerOwnDrawings()
    {
        QFETCH(QString, kind);
        arrangeLesson(QString());
        QVERIFY(m_miaSignalling.publish(channelTopic(kMia), packet(kMia, memberMessage("stroke", kMia))));
        QTRY_COMPARE_WITH_TIMEOUT(drawingsOf(kMia), 1, kWait);
        QVERIFY(m_miaSignalling.publish(channelTopic(kMia), packet(kMia, memberMessage(kind, kMia))));
        QTRY_COMPARE_WITH_TIMEOUT(drawingsOf(kMia), 0, kWait);
        for (const QString& owner : {kTeacher, kNoa, kSelf})
            QCOMPARE(drawingsOf(owner), 1);
    }

    // Mia floods the lesson with more messages of a type nobody handles than the layer remembers
    // for any one sender, then joins the signalling channel; a member that came back from a lost
    // connection sends its kept channel messages again when another joins, so the teacher's chat
    // line arrives a second time: it is shown once.
    void aFloodThenAJoinShowsNoChatLineTwice()
    {
        TextMessage line;
        line.classid = kClassId;
        line.content = QStringLiteral("the teacher's line, once");
        const QString text = envelope(line, IMMsgType::Text, kTeacher);
        QSignalSpy texts(Singleton<SendAndReceiveMsg>::instance(), &SendAndReceiveMsg::signal_receiveTextMsg);
        const auto shown = [&texts, &line] {
            int count = 0;
            for (const QList<QVariant>& args : qAsConst(texts))
                count += args.at(1).value<TextMessage>().content == line.content ? 1 : 0;
            return count;
        };
        QVERIFY(m_teacherSignalling.publish(channelTopic(kTeacher), packet(kTeacher, text)));
        QTRY_COMPARE_WITH_TIMEOUT(shown(), 1, kWait);

        constexpr int kFlood = SendAndReceiveMsg::kDefaultReceivedUuidLimit + 50;
        for (int i = 0; i < kFlood; ++i) {
            EmptyData payload;
            payload.classid = kClassId;
            QVERIFY(m_miaSignalling.publish(
                channelTopic(kMia), packet(kMia, envelope(payload, static_cast<IMMsgType>(999), kMia))));
        }
        const QJsonObject join {{"op", "join"}, {"from", kMia}, {"uid", kMia.toDouble()},
            {"session", QStringLiteral("s-") + kMia + QStringLiteral("-again")}};
        QVERIFY(m_miaSignalling.publish(
            signalRoot() + QStringLiteral("/channel/%1/presence/%2").arg(kClassId, kMia),
            QString::fromUtf8(QJsonDocument(join).toJson(QJsonDocument::Compact))));
        QVERIFY(m_teacherSignalling.publish(channelTopic(kTeacher), packet(kTeacher, text)));
        settle(120000);
        QCOMPARE(shown(), 1);
    }

    // Nobody can take over another's connection: Mia, signed in with either of her own logins,
    // is refused under the client id of the student's or the teacher's classroom or signalling
    // connection, and their connections are never closed.
    void noAccountTakesAnothersConnection_data()
    {
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<bool>("withSignallingLogin");
        const QString ownClassroom = MqttImSdk::clientIdFor(kSelf);
        const QString ownSignalling = QString::fromUtf8(agora_sdk_win::SignalClient::clientIdFor(kSelf));
        QTest::newRow("own-classroom-by-mia-classroom") << ownClassroom << false;
        QTest::newRow("own-classroom-by-mia-signalling") << ownClassroom << true;
        QTest::newRow("own-signalling-by-mia-classroom") << ownSignalling << false;
        QTest::newRow("own-signalling-by-mia-signalling") << ownSignalling << true;
        QTest::newRow("teacher-classroom-by-mia-classroom")
            << BrokerAccess::clientIdOf(QStringLiteral("username_teacher_") + kTeacher) << false;
        QTest::newRow("teacher-signalling-by-mia-signalling")
            << QString::fromUtf8(agora_sdk_win::SignalClient::clientIdFor(kTeacher)) << true;
    }

    void noAccountTakesAnothersConnection()
    {
        QFETCH(QString, clientId);
        QFETCH(bool, withSignallingLogin);
        QSignalSpy classroomLost(Singleton<MqttImSdk>::instance(), &MqttImSdk::signal_connectionLost);
        LogCollector::clear();
        RawMqtt taker;
        const bool tookIt = withSignallingLogin
            ? taker.connect(m_broker.uri(), clientId, kMia, m_mia.signallingKey)
            : taker.connect(
                m_broker.uri(), clientId, QStringLiteral("username_student_") + kMia, m_mia.session);
        QVERIFY2(!tookIt, qPrintable(QStringLiteral("Mia connected as %1").arg(clientId)));
        // Both of the student's and the teacher's connections still carry the teacher's line.
        settle();
        QVERIFY(m_teacherClassroom.isConnected() && m_teacherSignalling.isConnected());
        QCOMPARE(classroomLost.count(), 0);
        QVERIFY(Singleton<MqttImSdk>::instance()->isConnected());
        QVERIFY2(!LogCollector::contains(QStringLiteral("connection lost, account:")),
            "the student's signalling connection was closed");
    }
};

QTEST_MAIN(TestLessonIdentity)
#include "test_lessonidentity.moc"
