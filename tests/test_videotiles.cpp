#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "support/messagecapture.h"
#include "utility/userlist.h"
#include "widget/remotedeviceswitch.h"
#include "widget/videotoolbuttons.h"
#include "widget/widgetvolumechange.h"

#include <QSignalSpy>
#include <QtTest>
#include <functional>
#include <memory>

namespace {
const QString kOwnUid = QStringLiteral("2002");
const QString kTeacherUid = QStringLiteral("1001");

UserInfo member(const QString& uid, int userType, const QString& nickname = QString())
{
    UserInfo info;
    info.uid = uid;
    info.userType = userType;
    info.nickname = nickname.isEmpty() ? QStringLiteral("nick-") + uid : nickname;
    return info;
}

void signIn(const QString& uid)
{
    StudentLoginDataEntity login;
    login.id = uid;
    Singleton<StudentCurrentUser>::instance()->setLoginData(login);
}

// Teacher 1001 at 0, the signed-in student 2002 at 1, student 2003 at 2.
void fillLesson()
{
    UserList* list = UserList::instance();
    list->clear();
    list->addUserInfo(member(kTeacherUid, 2));
    list->setTeacherIdx(0);
    list->addUserInfo(member(kOwnUid, 1));
    list->setCurUserIdx(1);
    list->addUserInfo(member(QStringLiteral("2003"), 1));
}

SwitchDevice switchTo(const QString& uid, int deviceType, const QString& deviceName)
{
    SwitchDevice payload;
    payload.uid = uid;
    payload.classid = QStringLiteral("7788");
    payload.deviceType = deviceType;
    payload.deviceName = deviceName;
    payload.alertMsg = QStringLiteral("The teacher switched your device");
    return payload;
}

ImMsgInfo from(const QString& uid)
{
    ImMsgInfo info;
    info.uid = uid;
    return info;
}

// Waits that the test ends itself, in the order they were started.
struct ManualWaits
{
    QVector<int> delays;
    QVector<std::function<void()>> pending;

    RemoteDeviceSwitch::Scheduler scheduler()
    {
        return [this](int delayMs, std::function<void()> fire) {
            delays.append(delayMs);
            pending.append(std::move(fire));
        };
    }
    void fireAll()
    {
        const auto waits = std::exchange(pending, {});
        for (const auto& fire : waits)
            fire();
    }
};
} // namespace

// The rules of the video tiles that need no window: which tool buttons show, the speaking level,
// and the teacher's remote device switch.
class TestVideoTiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        signIn(kOwnUid);
        fillLesson();
    }

    void toolButtonsFollowRoleBigVisibleAndChannel_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("studentBuild");
        QTest::addColumn<bool>("big");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("inChannel");
        QTest::addColumn<QString>("expected");
        const int s = int(VideoToolKind::Student);
        const int t = int(VideoToolKind::Teacher);
        const QString sOut = QStringLiteral("bg:0 draw:0 praise:0 spacer:- video:- audio:-");
        const QString tOut = QStringLiteral("bg:0 draw:- praise:- spacer:- video:0 audio:-");
        const QString sLevelOnly = QStringLiteral("bg:1 draw:0 praise:0 spacer:0 video:- audio:0");
        const QString tLevelOnly = QStringLiteral("bg:1 draw:- praise:- spacer:- video:0 audio:0");
        const QString sBig = QStringLiteral("bg:0 draw:0 praise:0 spacer:1 video:- audio:-");
        const QString sShown = QStringLiteral("bg:1 draw:1 praise:1 spacer:0 video:- audio:-");
        const QString sHidden = QStringLiteral("bg:1 draw:0 praise:0 spacer:0 video:- audio:-");
        const QString tShown = QStringLiteral("bg:1 draw:- praise:- spacer:- video:1 audio:-");
        const QString tHidden = QStringLiteral("bg:1 draw:- praise:- spacer:- video:0 audio:-");
        struct Row
        {
            const char* name;
            int kind;
            bool studentBuild, big, visible, inChannel;
            QString expected;
        };
        const Row rows[] = {
            // Outside the channel only the level and the member's buttons go, whatever else holds.
            {"student bar, student build, out", s, true, false, true, false, sOut},
            {"student bar, student build, out, big", s, true, true, false, false, sOut},
            {"student bar, teacher build, out", s, false, false, true, false, sOut},
            {"student bar, teacher build, out, big", s, false, true, true, false, sOut},
            {"teacher bar, student build, out", t, true, false, true, false, tOut},
            {"teacher bar, teacher build, out", t, false, false, true, false, tOut},
            {"teacher bar, teacher build, out, big", t, false, true, false, false, tOut},
            // Student build: the level with a disabled audio button, nothing else, visible or not.
            {"student bar, student build, in, visible", s, true, false, true, true, sLevelOnly},
            {"student bar, student build, in, hidden", s, true, false, false, true, sLevelOnly},
            {"student bar, student build, in, big", s, true, true, true, true, sLevelOnly},
            {"teacher bar, student build, in, visible", t, true, false, true, true, tLevelOnly},
            {"teacher bar, student build, in, hidden", t, true, false, false, true, tLevelOnly},
            {"teacher bar, student build, in, big", t, true, true, true, true, tLevelOnly},
            // Teacher build: the member's buttons while the mouse is over the tile; a big student
            // tile shows none of them.
            {"student bar, teacher build, in, visible", s, false, false, true, true, sShown},
            {"student bar, teacher build, in, hidden", s, false, false, false, true, sHidden},
            {"student bar, teacher build, in, big, visible", s, false, true, true, true, sBig},
            {"student bar, teacher build, in, big, hidden", s, false, true, false, true, sBig},
            {"teacher bar, teacher build, in, visible", t, false, false, true, true, tShown},
            {"teacher bar, teacher build, in, hidden", t, false, false, false, true, tHidden},
            {"teacher bar, teacher build, in, big, visible", t, false, true, true, true, tShown},
        };
        for (const Row& row : rows) {
            QTest::newRow(row.name) << row.kind << row.studentBuild << row.big << row.visible << row.inChannel
                                    << row.expected;
        }
    }

    void toolButtonsFollowRoleBigVisibleAndChannel()
    {
        QFETCH(int, kind);
        QFETCH(bool, studentBuild);
        QFETCH(bool, big);
        QFETCH(bool, visible);
        QFETCH(bool, inChannel);
        QFETCH(QString, expected);
        QCOMPARE(
            VideoToolButtons::compute(VideoToolKind(kind), studentBuild, big, visible, inChannel).describe(),
            expected);
    }

    void speakingLevelBarGrowsWithTheLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("height");
        QTest::newRow("silent") << 0 << 0;
        QTest::newRow("whisper") << 10 << 0;
        QTest::newRow("below half") << 127 << 11;
        QTest::newRow("half") << 128 << 12;
        QTest::newRow("almost full") << 254 << 23;
        QTest::newRow("full") << 255 << 24;
        QTest::newRow("above the scale") << 300 << 24;
        QTest::newRow("below the scale") << -5 << 0;
    }

    void speakingLevelBarGrowsWithTheLevel()
    {
        QFETCH(int, level);
        QFETCH(int, height);
        QCOMPARE(WidgetVolumeChange::barHeight(level), height);
    }

    void speakingLevelPaintsADarkBarFromTheBottom()
    {
        WidgetVolumeChange level;
        level.setFixedSize(34, 34);
        level.setLevel(128); // 12 of the 24 rows
        const QImage image = level.grab().toImage();
        const QColor dark(47, 50, 68);
        QCOMPARE(image.pixelColor(16, 28), dark); // bottom row of the area
        QCOMPARE(image.pixelColor(16, 17), dark); // 12th row from the bottom
        QCOMPARE(image.pixelColor(16, 16), QColor(Qt::white));
        QCOMPARE(image.pixelColor(16, 5), QColor(Qt::white));
        level.setLevel(255);
        QCOMPARE(level.grab().toImage().pixelColor(16, 5), dark);
    }

    void speakingLevelOfAnotherSizePaintsNothing()
    {
        WidgetVolumeChange level;
        level.setFixedSize(40, 34);
        level.setLevel(255);
        MessageCapture logs;
        QImage image(40, 34, QImage::Format_ARGB32);
        image.fill(Qt::red);
        level.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(image.pixelColor(16, 20), QColor(Qt::red));
        QVERIFY(logs.contains(QStringLiteral("widget's width and height is not equal 34.")));
    }

    void remoteSwitchForAnotherMemberDoesNothing()
    {
        RemoteDeviceSwitch remote;
        ManualWaits waits;
        remote.setScheduler(waits.scheduler());
        QSignalSpy switched(&remote, &RemoteDeviceSwitch::signal_switchDevice);
        QVERIFY(remote.receive(from(kTeacherUid), switchTo(kOwnUid, 3, QStringLiteral("Camera A"))));
        // Addressed to the other student: neither a wait nor a change of what the pending wait applies.
        QVERIFY(!remote.receive(from(kTeacherUid), switchTo(QStringLiteral("2003"), 3, QStringLiteral("B"))));
        QCOMPARE(waits.pending.size(), 1);
        waits.fireAll();
        QCOMPARE(switched.size(), 1);
        QCOMPARE(switched.first().first().value<SwitchDevice>().deviceName, QStringLiteral("Camera A"));
    }

    void remoteSwitchIsObeyedOnlyFromTheTeacher_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::newRow("another student") << QStringLiteral("2003");
        QTest::newRow("no sender") << QString();
        QTest::newRow("the teacher's uid with a blank") << QStringLiteral("1001 ");
    }

    void remoteSwitchIsObeyedOnlyFromTheTeacher()
    {
        QFETCH(QString, sender);
        RemoteDeviceSwitch remote;
        ManualWaits waits;
        remote.setScheduler(waits.scheduler());
        MessageCapture logs;
        QVERIFY(!remote.receive(from(sender), switchTo(kOwnUid, 1, QStringLiteral("Speaker B"))));
        QVERIFY(waits.pending.isEmpty());
        QVERIFY(remote.lastPayload().deviceName.isEmpty());
        QVERIFY(logs.contains(QStringLiteral("the sender is not the lesson's teacher")));
    }

    void twoRemoteSwitchesWithinTheWaitBothApplyTheLast()
    {
        RemoteDeviceSwitch remote;
        ManualWaits waits;
        remote.setScheduler(waits.scheduler());
        QSignalSpy switched(&remote, &RemoteDeviceSwitch::signal_switchDevice);
        MessageCapture logs;
        QVERIFY(remote.receive(from(kTeacherUid), switchTo(kOwnUid, 2, QStringLiteral("Mic A"))));
        QVERIFY(remote.receive(from(kTeacherUid), switchTo(kOwnUid, 3, QStringLiteral("Camera B"))));
        QCOMPARE(waits.delays, QVector<int>({5000, 5000}));
        QVERIFY(switched.isEmpty());
        QVERIFY(logs.contains(QStringLiteral("<switchDevice> slot_receiveSwitchDevice, strJsoin:"
                                             "{\"alertMsg\":\"The teacher switched your device\",\"classid\":"
                                             "\"7788\",\"deviceId\":\"\",\"deviceName\":\"Camera B\","
                                             "\"deviceType\":3,\"uid\":\"2002\"}")));
        waits.fireAll();
        QCOMPARE(switched.size(), 2);
        for (const auto& args : qAsConst(switched)) {
            const auto payload = args.first().value<SwitchDevice>();
            QCOMPARE(payload.deviceType, 3);
            QCOMPARE(payload.deviceName, QStringLiteral("Camera B"));
        }
    }

    void aDestroyedSwitchSwitchesNothing()
    {
        ManualWaits waits;
        int switches = 0;
        {
            RemoteDeviceSwitch remote;
            remote.setScheduler(waits.scheduler());
            connect(&remote, &RemoteDeviceSwitch::signal_switchDevice, this, [&switches] { ++switches; });
            QVERIFY(remote.receive(from(kTeacherUid), switchTo(kOwnUid, 1, QStringLiteral("Speaker A"))));
        }
        waits.fireAll();
        QCOMPARE(switches, 0);
        // The real wait is a timer of the object: deleting it before the end drops the switch.
        auto* remote = new RemoteDeviceSwitch;
        connect(remote, &RemoteDeviceSwitch::signal_switchDevice, this, [&switches] { ++switches; });
        QVERIFY(remote->receive(from(kTeacherUid), switchTo(kOwnUid, 1, QStringLiteral("Speaker A"))));
        QCOMPARE(remote->findChildren<QTimer*>().size(), 1);
        delete remote;
        QTest::qWait(50);
        QCOMPARE(switches, 0);
    }
};

QTEST_MAIN(TestVideoTiles)
#include "test_videotiles.moc"
