/*
 * Drives the in-class device window and its strip against a device manager whose lists the tests
 * fill by hand, then reads the outcome back from the device ini file. A choice travels from a
 * combo box into the manager's selection and that file. A change of the lists reaches the boxes
 * only when a test emits onDeviceUpdate or shows the window. The teacher's switch enters as a
 * signal on the message singleton and takes effect after a wait, which ManualWaits holds until a
 * test releases it. The manager and the file outlive each test, so init() puts both back to the
 * same state first.
 */
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "mgr/zodevicemgr.h"
#include "session/remotedeviceswitch.h"
#include "support/memberlistbuilder.h"
#include "support/messagecapture.h"
#include "support/testsupport.h"
#include "support/verifiedsender.h"
#include "utility/pathutil.h"
#include "utility/translatelanguage.h"
#include "utility/userlist.h"
#include "widget/classwidgetsetting.h"
#include "widget/devicesettinginclasswidget.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QTranslator>
#include <QtTest>
#include <functional>

namespace {
// The same id is logged in, marked as own in the member list and addressed by the switch messages.
// The id 2003 used further down is neither this student nor the teacher.
const QString kOwnUid = QStringLiteral("2002");
const QString kTeacherUid = QStringLiteral("1001");

using Records = QVector<QPair<QString, QString>>;

// Opens the file anew for each read; QSettings objects on one path in one process see each other's
// changes at once. A key that is not there reads as an empty string, so a comparison with a device
// id fails instead of passing by accident.
QString iniValue(const QString& key)
{
    return QSettings(PathUtil::getDeviceIniPath(), QSettings::IniFormat).value(key).toString();
}

void setIni(const QString& key, const QString& value)
{
    QSettings settings(PathUtil::getDeviceIniPath(), QSettings::IniFormat);
    settings.setValue(key, value);
}

// Writes into the manager's own list through the reference and emits nothing, so a window that
// already exists keeps its old items until onDeviceUpdate. The selection need not be among the
// records: the refill test selects Camera B in a list holding only Camera C.
void setList(
    ZoLiveDeviceList& list, const Records& records, const QString& selectedName, const QString& selectedId)
{
    list.devices = records;
    list.selectedName = selectedName;
    list.selectedId = selectedId;
}

QStringList items(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Delivers a switch message by emitting the singleton's signal directly. The listeners have run by
// the time this returns, which is why the tests can look at the pending waits on the next line.
void receive(const QString& sender, const QString& uid, int deviceType, const QString& deviceName)
{
    const ImMsgInfo info = TestSupport::verifiedSender(sender);
    SwitchDevice payload;
    payload.uid = uid;
    payload.classid = QStringLiteral("7788");
    payload.deviceType = deviceType;
    payload.deviceName = deviceName;
    emit Singleton<SendAndReceiveMsg>::instance()->signal_receiveSwitchDevice(info, payload);
}

// The remote switch's waits, ended by the test.
struct ManualWaits
{
    // Callbacks in the order they were scheduled, each kept until fireAll() runs it.
    QVector<std::function<void()>> pending;

    void attach(DeviceSettingInClassWidget* window)
    {
        // The delay is dropped, so no test depends on real time. The lambda holds this object's
        // address: the object must stay alive and in place for as long as the switch can still
        // schedule.
        window->remoteSwitch()->setScheduler(
            [this](int, std::function<void()> fire) { pending.append(std::move(fire)); });
    }
    void fireAll()
    {
        // Emptying the member before the loop lets a callback schedule another wait without
        // growing the vector being walked, and keeps a second fireAll() from running the same
        // callbacks again.
        const auto waits = std::exchange(pending, {});
        for (const auto& fire : waits)
            fire();
    }
};
} // namespace

// The in-class device window and its strip: the boxes list the device manager's devices, a choice
// in a box selects and stores the device, a refill never does, and the teacher's remote switch
// selects through the boxes.
class TestDeviceInClass : public QObject
{
    Q_OBJECT
private:
    ZoDeviceMgr* m_devices = ZoDeviceMgr::instance();

private slots:
    void initTestCase()
    {
        // Comes first, before anything here can read or write the user's files.
        QVERIFY(TestSupport::resetUserFolders());
        StudentLoginDataEntity login;
        login.id = kOwnUid;
        Singleton<StudentCurrentUser>::instance()->setLoginData(login);
        MemberListBuilder().teacher(kTeacherUid).student(kOwnUid).own().fill();
    }

    // Two devices of each kind; the second speaker, the first microphone and the second camera are
    // in use, as the device file says.
    void init()
    {
        // Runs before every test function and every data row, so a selection left by one case
        // cannot decide the next.
        setList(
            m_devices->speakerList(), {{"Speaker A", "spk-a"}, {"Speaker B", "spk-b"}}, "Speaker B", "spk-b");
        setList(m_devices->microphoneList(), {{"Mic A", "mic-a"}, {"Mic B", "mic-b"}}, "Mic A", "mic-a");
        setList(m_devices->cameraList(), {{"Camera A", "cam-a"}, {"Camera B", "cam-b"}}, "Camera B", "cam-b");
        // The file must agree with the selections above: the tests that expect no change compare
        // against exactly these three ids.
        setIni(QStringLiteral("MySpkGuid"), QStringLiteral("spk-b"));
        setIni(QStringLiteral("MyMicGuid"), QStringLiteral("mic-a"));
        setIni(QStringLiteral("MyCamGuid"), QStringLiteral("cam-b"));
    }

    void theBoxesShowTheDevicesInUse()
    {
        DeviceSettingInClassWidget window;
        QCOMPARE(items(window.playerBox()), QStringList({"Speaker A", "Speaker B"}));
        QCOMPARE(window.playerBox()->currentText(), QStringLiteral("Speaker B"));
        QCOMPARE(window.microphoneBox()->currentText(), QStringLiteral("Mic A"));
        QCOMPARE(window.cameraBox()->currentText(), QStringLiteral("Camera B"));
        QCOMPARE(window.windowFlags(), Qt::ToolTip | Qt::FramelessWindowHint);
    }

    // A kind of device with none found says so in words under its empty box; a device plugged in
    // takes the words away.
    void emptyBoxesSayWhy()
    {
        DeviceSettingInClassWidget window;
        QCOMPARE(window.noDeviceText(), QString());
        m_devices->speakerList().devices.clear();
        m_devices->cameraList().devices.clear();
        // One signal announces both emptied lists; until it is sent the window still describes the
        // old ones.
        emit m_devices->onDeviceUpdate();
        const Translatelanguage* texts = Translatelanguage::instance();
        // Guards the comparison below, which would prove little if the lookup gave an empty text.
        QVERIFY(!texts->getText(QStringLiteral("notanyspeakerdevices")).isEmpty());
        // One line per empty kind, speakers before cameras. The microphones still have two entries
        // and add nothing.
        QCOMPARE(window.noDeviceText(),
            texts->getText(QStringLiteral("notanyspeakerdevices")) + QLatin1Char('\n')
                + texts->getText(QStringLiteral("notpluggedcameradevice")));
        setList(m_devices->cameraList(), {{"Camera C", "cam-c"}}, "Camera C", "cam-c");
        // Only the devices are replaced, so the selection stays at spk-b, which is not in the
        // list. The words must go all the same, because they depend on whether devices exist and
        // not on which is selected.
        m_devices->speakerList().devices = {{"Speaker A", "spk-a"}};
        emit m_devices->onDeviceUpdate();
        QCOMPARE(window.noDeviceText(), QString());
    }

    void aRefillNeverChangesTheChosenDevice()
    {
        DeviceSettingInClassWidget window;
        // The devices change: the camera in use is gone, the speakers come in another order.
        setList(m_devices->cameraList(), {{"Camera C", "cam-c"}}, "Camera B", "cam-b");
        // Speaker B moves from index 1 to index 0, so a box that kept its index would now show
        // Speaker A.
        m_devices->speakerList().devices = {{"Speaker B", "spk-b"}, {"Speaker A", "spk-a"}};
        emit m_devices->onDeviceUpdate();
        QCOMPARE(items(window.cameraBox()), QStringList({"Camera C"}));
        // The selected Camera B is not listed, so the box shows its first entry, Camera C. That is
        // display only: the checks below still find cam-b in the file and in the manager.
        QCOMPARE(window.cameraBox()->currentIndex(), 0);
        QCOMPARE(window.playerBox()->currentText(), QStringLiteral("Speaker B"));
        // A show refills again.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(iniValue(QStringLiteral("MySpkGuid")), QStringLiteral("spk-b"));
        QCOMPARE(iniValue(QStringLiteral("MyMicGuid")), QStringLiteral("mic-a"));
        QCOMPARE(iniValue(QStringLiteral("MyCamGuid")), QStringLiteral("cam-b"));
        QCOMPARE(m_devices->cameraList().selectedId, QStringLiteral("cam-b"));
        QCOMPARE(m_devices->speakerList().selectedId, QStringLiteral("spk-b"));
        window.close();
    }

    void aChoiceInABoxSelectsAndStoresTheDevice()
    {
        DeviceSettingInClassWidget window;
        // A combo box reports a change only when the index differs. Each choice here therefore
        // moves away from the device init() put in use: speaker 1 to 0, microphone 0 to 1, camera
        // 1 to 0.
        window.playerBox()->setCurrentIndex(0);
        QCOMPARE(iniValue(QStringLiteral("MySpkGuid")), QStringLiteral("spk-a"));
        QCOMPARE(m_devices->speakerList().selectedName, QStringLiteral("Speaker A"));
        window.microphoneBox()->setCurrentIndex(1);
        QCOMPARE(iniValue(QStringLiteral("MyMicGuid")), QStringLiteral("mic-b"));
        window.cameraBox()->setCurrentIndex(0);
        QCOMPARE(iniValue(QStringLiteral("MyCamGuid")), QStringLiteral("cam-a"));
        // The list shrank behind the box's back: nothing is chosen.
        m_devices->cameraList().devices.resize(1);
        MessageCapture logs;
        // Without onDeviceUpdate the box still offers two cameras while the list holds one, so
        // index 1 passes the box but not the list. The stored id stays cam-a from the choice
        // before.
        window.cameraBox()->setCurrentIndex(1);
        QCOMPARE(iniValue(QStringLiteral("MyCamGuid")), QStringLiteral("cam-a"));
        QVERIFY(logs.contains(QStringLiteral("device choice 1 outside the list of 1 devices")));
        m_devices->cameraList().devices.clear();
        // The box stands at 1 after the refused choice, so going to 0 counts as a change again and
        // reaches the separate answer for an empty list.
        window.cameraBox()->setCurrentIndex(0);
        QVERIFY(logs.contains(QStringLiteral("device video list isEmpty!")));
    }

    void theTeachersSwitchSelectsTheNamedDevice_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QString>("deviceName");
        QTest::addColumn<QString>("camera"); // MyCamGuid afterwards
        QTest::addColumn<QString>("microphone"); // MyMicGuid afterwards
        // Kind 3 looks the name up among the cameras and kind 2 among the microphones. The rows
        // that must be ignored expect cam-b and mic-a, the values from init().
        QTest::newRow("camera") << kTeacherUid << kOwnUid << 3 << "Camera A"
                                << "cam-a"
                                << "mic-a";
        QTest::newRow("microphone") << kTeacherUid << kOwnUid << 2 << "Mic B"
                                    << "cam-b"
                                    << "mic-b";
        QTest::newRow("for another student") << kTeacherUid << "2003" << 3 << "Camera A"
                                             << "cam-b"
                                             << "mic-a";
        QTest::newRow("from a student") << "2003" << kOwnUid << 3 << "Camera A"
                                        << "cam-b"
                                        << "mic-a";
        QTest::newRow("unknown device") << kTeacherUid << kOwnUid << 3 << "Camera Z"
                                        << "cam-b"
                                        << "mic-a";
        // Camera A does exist, so it is the kind alone that makes this message ineffective.
        QTest::newRow("unknown kind") << kTeacherUid << kOwnUid << 4 << "Camera A"
                                      << "cam-b"
                                      << "mic-a";
        QTest::newRow("the device in use") << kTeacherUid << kOwnUid << 3 << "Camera B"
                                           << "cam-b"
                                           << "mic-a";
    }

    void theTeachersSwitchSelectsTheNamedDevice()
    {
        QFETCH(QString, sender);
        QFETCH(QString, uid);
        QFETCH(int, deviceType);
        QFETCH(QString, deviceName);
        QFETCH(QString, camera);
        QFETCH(QString, microphone);
        // The strip's device window, never shown.
        ClassWidgetSetting strip;
        ManualWaits waits;
        // Must precede the message, or its wait would go to the switch's own scheduler and
        // fireAll() would have nothing to release.
        waits.attach(strip.deviceWindow());
        receive(sender, uid, deviceType, deviceName);
        QVERIFY(iniValue(QStringLiteral("MyCamGuid")) == QStringLiteral("cam-b")); // only after the wait
        waits.fireAll();
        QCOMPARE(iniValue(QStringLiteral("MyCamGuid")), camera);
        QCOMPARE(iniValue(QStringLiteral("MyMicGuid")), microphone);
        // No row names a speaker, so the stored speaker has to survive them all.
        QCOMPARE(iniValue(QStringLiteral("MySpkGuid")), QStringLiteral("spk-b"));
        QVERIFY(strip.deviceWindow()->isHidden());
    }

    void aDestroyedStripSwitchesNothing()
    {
        ManualWaits waits;
        // On the heap so that it can be destroyed while its wait is pending; the waits are
        // declared first and outlive it.
        auto* strip = new ClassWidgetSetting;
        waits.attach(strip->deviceWindow());
        receive(kTeacherUid, kOwnUid, 3, QStringLiteral("Camera A"));
        // Shows that the message was accepted. Otherwise the unchanged camera below could simply
        // mean that nothing had been scheduled.
        QCOMPARE(waits.pending.size(), 1);
        delete strip;
        waits.fireAll();
        QCOMPARE(iniValue(QStringLiteral("MyCamGuid")), QStringLiteral("cam-b"));
        // Nothing is left listening either.
        receive(kTeacherUid, kOwnUid, 3, QStringLiteral("Camera A"));
        QVERIFY(waits.pending.isEmpty());
    }

    void theStripsButtonsOpenTheWindowAndAskForTheVolume()
    {
        ClassWidgetSetting strip;
        QSignalSpy audio(&strip, &ClassWidgetSetting::signal_btnAudioClicked);
        strip.findChild<QPushButton*>(QStringLiteral("btnAudio"))->click();
        QCOMPARE(audio.size(), 1);
        // The camera button waits until the window is closed with its × button.
        DeviceSettingInClassWidget* window = strip.deviceWindow();
        bool shownWhileWaiting = false;
        // Has to be queued before the click, which does not return while the window is open. The
        // timer fires inside that wait, records what it sees and closes the window, which lets the
        // click return.
        QTimer::singleShot(0, window, [window, &shownWhileWaiting] {
            shownWhileWaiting = window->isVisible() && window->testAttribute(Qt::WA_ShowModal);
            window->findChild<QPushButton*>(QStringLiteral("closePushButton"))->click();
        });
        strip.findChild<QPushButton*>(QStringLiteral("btnCamera"))->click();
        QVERIFY(shownWhileWaiting);
        QVERIFY(!window->isVisible());
    }

    void theWindowSpeaksChineseInTheStudentBuild()
    {
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/languages/change_language_CN.qm")));
        // Installed only while the window and the strip are built. The checks below rely on both
        // keeping the texts they took then, while the window built after the removal gets the
        // English ones.
        QCoreApplication::installTranslator(&translator);
        DeviceSettingInClassWidget window;
        ClassWidgetSetting strip;
        QCoreApplication::removeTranslator(&translator);
        const auto text
            = [&window](const char* name) { return window.findChild<QLabel*>(QLatin1String(name))->text(); };
        QCOMPARE(text("label"), QStringLiteral("设置"));
        // Chinese captions end in the full-width colon, the English ones in the ASCII colon.
        QCOMPARE(text("labelTitle_17"), QStringLiteral("扬声器："));
        QCOMPARE(text("labelTitle_16"), QStringLiteral("麦克风："));
        QCOMPARE(text("labelTitle_15"), QStringLiteral("摄像头："));
        DeviceSettingInClassWidget english;
        for (const char* name : {"labelTitle_17", "labelTitle_16", "labelTitle_15"}) {
            QVERIFY(english.findChild<QLabel*>(QLatin1String(name))->text().endsWith(QLatin1Char(':')));
            // Each caption fits its label in both languages, with the window laid out.
            for (DeviceSettingInClassWidget* shown : {&window, &english}) {
                // Shown before measuring, since a label has its final width only once the layout
                // has run.
                shown->show();
                auto* label = shown->findChild<QLabel*>(QLatin1String(name));
                QVERIFY2(
                    label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
                    qPrintable(label->text()));
            }
        }
        QCOMPARE(
            strip.findChild<QPushButton*>(QStringLiteral("btnAudio"))->toolTip(), QStringLiteral("声音"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestDeviceInClass)
#include "test_deviceinclass.moc"
