// The teacher's and a student's class pages in two processes, each signed in to the signalling
// service and the MQTT broker as the client is, over one real broker: the teacher's page turn,
// stroke and microphone control reach the student's page.
//
// With NORVALE_SCREENSHOT_DIR set, both pages are saved there as teacher.png and student.png.

#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "live/rtcengine.h"
#include "mgr/http/httpmgr.h"
#include "mgr/singleton.h"
#include "mgr/teachercurrentuser.h"
#include "mgr/zostrovamgr.h"
#include "support/boarddriver.h"
#include "support/impeer.h"
#include "support/loopbackchannel.h"
#include "support/mosquittobroker.h"
#include "support/standinapi.h"
#include "support/standinclient.h"
#include "support/testsupport.h"
#include "utility/userlist.h"
#include "widget/teacher/teacherclasswidget.h"
#include "widget/teacher/widgetinteractionteacher.h"
#include "widget/widgetcolorpallet.h"
#include "widget/widgetwhiteboard.h"

#include <QDir>
#include <QJsonArray>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>
#include <memory>

namespace {
const QString kTeacherUid = QStringLiteral("20001");
const QString kStudentUid = QStringLiteral("10001");
const QString kClassId = QStringLiteral("9001");
const QString kTeacherKey = QStringLiteral("teacher-signalling-key");
constexpr int kWait = 15000;

struct StudentState
{
    int page = -1;
    int drawings = 0;
    bool micMuted = false;
};
} // namespace

class TestClassPages : public QObject
{
    Q_OBJECT
private:
    MosquittoBroker m_broker;
    StandInApi m_api;
    ImPeer m_student {QStringLiteral("studentpage")};
    std::unique_ptr<QWidget> m_room;
    TeacherClassWidget* m_page = nullptr;
    int m_dumps = 0;

    QJsonArray members() const
    {
        return QJsonArray {QJsonObject {{"uid", kTeacherUid}, {"type", 2}, {"name", "Ms Lane"}},
            QJsonObject {{"uid", kStudentUid}, {"type", 1}, {"name", "Ada"}}};
    }

    QString pdfUrl() const { return m_api.origin() + QStringLiteral("/files/courseware/9001.pdf"); }

    StudentState studentState()
    {
        const int id = ++m_dumps;
        m_student.send(ImPeer::command(QStringLiteral("dump"), {{"id", id}}));
        const ImPeer::Event event = m_student.waitFor(QStringLiteral("state"), kWait,
            [id](const ImPeer::Event& e) { return e.args.at(0).toInt() == id; });
        StudentState state;
        if (event.name.isEmpty())
            return state;
        state.page = event.args.at(1).toInt();
        state.drawings = event.args.at(2).toInt();
        state.micMuted = event.args.at(3).toBool();
        return state;
    }

    // Asks the student's page again and again (bounded) until its state passes.
    bool studentReaches(const std::function<bool(const StudentState&)>& pass)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kWait) {
            if (pass(studentState()))
                return true;
            QTest::qWait(100);
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
        QVERIFY(TestSupport::resetUserFolders());
        HttpMgr::instance()->init();
        QVERIFY(m_api.start());
        StandInClient::pointAt(m_api.origin());

        m_broker.addUser(kTeacherUid, kTeacherKey);
        m_broker.addUser(MqttImSdk::userNameFor(kTeacherUid), QLatin1String(ImPeer::kMqttPassword));
        ImPeer::admit(m_broker, kStudentUid);
        QString error;
        QVERIFY2(m_broker.start(&error), qPrintable(error));
        m_broker.exportToEnvironment();

        // The teacher signed in as the lobby leaves it: login record, web session, transports.
        TeacherLoginDataEntity me;
        me.id = kTeacherUid;
        Singleton<TeacherCurrentUser>::instance()->setLoginData(me);
        HttpMgr::instance()->setPhpSessionId(QLatin1String(ImPeer::kMqttPassword));
        Singleton<AgoraIMSdk>::instance()->init();
        Singleton<MqttImSdk>::instance()->init(kTeacherUid);
        RtcEngine::instance()->setChannelFactory(
            LoopbackChannel::factory(std::make_shared<LoopbackChannel::Shared>()));
        ZoLiveInitParams params;
        params.userId = kTeacherUid;
        ZoStrovaMgr::instance()->init(params);

        UserList* list = UserList::instance();
        list->clear();
        list->setClassId(kClassId);
        for (const QJsonValue& value : members()) {
            const QJsonObject member = value.toObject();
            UserInfo info;
            info.uid = member.value("uid").toString();
            info.nickname = member.value("name").toString();
            info.userType = member.value("type").toInt();
            list->addUserInfo(info);
        }
        list->setTeacherIdx(0);
    }

    void cleanupTestCase()
    {
        m_student.stop();
        if (m_page)
            m_page->destoryMode();
        m_room.reset();
        if (RtcEngine* engine = ZoStrovaMgr::instance()->engine())
            engine->release();
        Singleton<MqttImSdk>::instance()->destory();
    }

    void bothPagesEnterTheLesson()
    {
        m_room = std::make_unique<QWidget>();
        m_room->setWindowTitle(QStringLiteral("Teacher"));
        m_room->resize(1028, 652);
        auto* layout = new QVBoxLayout(m_room.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_page = new TeacherClassWidget(m_room.get());
        layout->addWidget(m_page);
        m_page->init();
        m_page->setClassIdList({kClassId, QStringLiteral("9002")});
        m_room->show();

        QSignalSpy teacherInChannel(Singleton<AgoraIMSdk>::instance(), &AgoraIMSdk::signal_onChannelJoined);
        QSignalSpy teacherInTopics(Singleton<MqttImSdk>::instance(), &MqttImSdk::signal_joinChannelSuccess);
        ClassInfoEntity info;
        info.class_id = kClassId;
        info.class_type = QStringLiteral("1");
        info.agorainfo.sig_key = kTeacherKey;
        info.agorainfo.media_key = QStringLiteral("media");
        info.material.mid = QStringLiteral("m9001");
        info.material.mainurl = pdfUrl();
        info.material.backurl = pdfUrl();
        info.material.tch_mainurl = m_api.origin() + QStringLiteral("/files/courseware/9001_tch.pdf");
        m_page->StartClass(nullptr, info, false);
        QTRY_VERIFY_WITH_TIMEOUT(!teacherInChannel.isEmpty() && teacherInTopics.count() == 2, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(m_page->getWhiteBoard()->pageCount() > 0, kWait);

        QVERIFY(m_student.start());
        m_student.send(ImPeer::command(QStringLiteral("start"),
            {{"uid", kStudentUid}, {"classId", kClassId}, {"members", members()},
                {"sigKey", QLatin1String(ImPeer::kSignallingKey)},
                {"session", QLatin1String(ImPeer::kMqttPassword)}, {"mid", "m9001"}, {"pdf", pdfUrl()}}));
        QVERIFY(!m_student.waitFor(QStringLiteral("sig.channelJoined"), kWait).name.isEmpty());
        QVERIFY(!m_student
                     .waitFor(QStringLiteral("mqtt.joinChannelSuccess"), kWait,
                         [](const ImPeer::Event& e) { return e.args.at(0).toString() == kClassId; })
                     .name.isEmpty());
        QVERIFY2(studentReaches([](const StudentState& s) { return s.page == 0; }),
            qPrintable(m_student.errors()));
        QVERIFY(!studentState().micMuted);
    }

    // The student comes into the lesson after the teacher had taken its microphone: the page sends
    // the control, and the student's own microphone goes quiet.
    void theTeachersMicrophoneControlReachesTheStudent()
    {
        UserInfo student = UserList::instance()->findUserByUid(kStudentUid);
        student.disabledFunctions = 8;
        UserList::instance()->setUserInfoByUid(student);
        UserList::instance()->setIsInChannel(kStudentUid, true);
        m_page->slot_onChannelUserJoined(kStudentUid);
        QVERIFY(studentReaches([](const StudentState& s) { return s.micMuted; }));
    }

    void theTeachersPageTurnReachesTheStudent()
    {
        m_page->getWhiteBoard()->on_btnNextPage_clicked();
        QTRY_COMPARE_WITH_TIMEOUT(m_page->getWhiteBoard()->currentPage(), 1, kWait);
        QVERIFY(studentReaches([](const StudentState& s) { return s.page == 1; }));
    }

    void theTeachersStrokeReachesTheStudent()
    {
        WidgetWhiteBoard* board = m_page->getWhiteBoard();
        if (!board->isPenMode())
            board->on_btnPen_clicked();
        BoardDriver::drawStroke(board, BoardDriver::strokePath(board, 12, QPoint(120, 140)));
        QVERIFY(studentReaches([](const StudentState& s) { return s.page == 1 && s.drawings == 1; }));

        const QString shots = qEnvironmentVariable("NORVALE_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            m_page->getColorPallet()->show();
            QTest::mouseClick(
                m_page->teacherStrip()->findChild<QPushButton*>(QStringLiteral("btnTeachingPlan")),
                Qt::LeftButton);
            QTest::qWait(300);
            QVERIFY(m_room->grab().save(QDir(shots).filePath(QStringLiteral("teacher.png"))));
            m_student.send(ImPeer::command(
                QStringLiteral("grab"), {{"path", QDir(shots).filePath(QStringLiteral("student.png"))}}));
            QVERIFY(m_student.waitFor(QStringLiteral("grabbed")).args.at(0).toBool());
        }
    }
};

QTEST_MAIN(TestClassPages)
#include "test_classpages_teacher.moc"
