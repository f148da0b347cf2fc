// The device test wizard on the real live engine: first on a private sound server (nothing plugged
// in, then a null sink and a sine source), then on the engine's virtual devices (test camera, tone
// microphone, silent speaker). Also the lobby's first-run test that opens it.

#include "live/kxany.h"
#include "live/liveengine.h"
#include "live/zoliveutils.h"
#include "mgr/languageinternationalization.h"
#include "mgr/zodevicemgr.h"
#include "mgr/zostrovamgr.h"
#include "session/devicetestverdicts.h"
#include "support/messagecapture.h"
#include "support/pulseaudioserver.h"
#include "support/testsupport.h"
#include "utility/widget/promptmessagewidget.h"
#include "utility/widget/zocpuvideorender.h"
#include "widget/devicedetectingwidget.h"
#include "widget/firstrundevicetest.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMetaMethod>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <memory>

// Lets a KxAny travel through a QVariant, which the payload column of the meter test needs.
Q_DECLARE_METATYPE(KxAny)

namespace {
// Upper bound in milliseconds for waits on the engine and the sound server. The QTRY macros and
// qWaitFor return as soon as their condition holds, so a large value costs time only when
// something fails.
constexpr int kWait = 10000;
const QString kCheckedKey = QStringLiteral("hasDeviceChecked");

// Returns null for a missing button, after a warning that names it, so a renamed form object shows
// up in the log beside the failed check.
QPushButton* button(QWidget* wizard, const QString& name)
{
    auto* found = wizard->findChild<QPushButton*>(name);
    if (!found)
        qWarning("no button %s", qPrintable(name));
    return found;
}

// QPushButton::click() silently does nothing on a disabled button. Returning false for that case
// makes the calling check fail at the step itself and not at some later one.
bool click(QWidget* wizard, const QString& name)
{
    QPushButton* found = button(wizard, name);
    if (!found || !found->isEnabled())
        return false;
    found->click();
    return true;
}

QLabel* label(QWidget* wizard, const char* name)
{
    return wizard->findChild<QLabel*>(QLatin1String(name));
}

// Pages follow the wizard's steps: 1 is the speaker, 2 the microphone, 3 the camera and 4 the
// report.
int innerPage(QWidget* wizard)
{
    return wizard->findChild<QTabWidget*>(QStringLiteral("tabWidgetIn"))->currentIndex();
}

// The engine's device-test steps among the log lines, in order ("live: " cut off).
QStringList engineSteps(const QStringList& lines)
{
    // Anchored at both ends, so a line with further text after the digit is dropped. "live:
    // enableCameraTest: 1" yields "enableCameraTest: 1", while playTestFile keeps its whole
    // argument text, path and number included.
    static const QRegularExpression step(
        QStringLiteral("^live: ((?:startDeviceTest|stopDeviceTest|enableMicrophoneTest: "
                       "\\d|enableCameraTest: \\d|playTestFile: .*))$"));
    QStringList steps;
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = step.match(line);
        if (match.hasMatch())
            steps << match.captured(1);
    }
    return steps;
}

// True when every line of expected appears in steps in this order (other steps may lie between).
bool inOrder(const QStringList& steps, const QStringList& expected)
{
    // Index of the expected line still to be found; it moves on at a match and never goes back.
    // With steps a, b, c and expected a, c it goes 1, 1, 2 and the result is true; with expected
    // c, a it stops at 1 and the result is false. An empty expectation is met at once.
    int at = 0;
    for (const QString& step : steps) {
        if (at < expected.size() && step == expected.at(at))
            ++at;
    }
    return at == expected.size();
}

// A widget's place in the wizard.
QRect rectIn(QWidget* wizard, const QWidget* widget)
{
    return QRect(widget->mapTo(wizard, QPoint(0, 0)), widget->size());
}

// The notice the wizard showed last, or null.
promptMessageWidget* lastNotice(QWidget* wizard)
{
    // The search stays with direct children, so a notice's geometry is in wizard coordinates. Qt
    // appends new children at the end of the list and raise() moves a widget there too, which is
    // why the last entry is taken.
    const QList<promptMessageWidget*> notices
        = wizard->findChildren<promptMessageWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return notices.isEmpty() ? nullptr : notices.last();
}

// The last notice lies inside the wizard and off the widget the step is about, and no earlier
// step's notice is left beside it.
bool noticeLeavesInSight(QWidget* wizard, const char* kept, QString* why)
{
    // Fills why on success as well as on failure, because the callers poll this function and print
    // the text of the latest attempt if the time runs out.
    promptMessageWidget* notice = lastNotice(wizard);
    auto* widget = wizard->findChild<QWidget*>(QLatin1String(kept));
    if (!notice || !widget) {
        *why = QStringLiteral("no notice or no %1").arg(QLatin1String(kept));
        return false;
    }
    // Both rectangles must share one coordinate system: the notice's geometry is relative to its
    // parent, the wizard, and rectIn maps the kept widget to the same origin.
    const QRect shown = notice->geometry();
    const QRect keptRect = rectIn(wizard, widget);
    *why = QStringLiteral("notice at (%1,%2 %3x%4), %5 at (%6,%7 %8x%9)")
               .arg(shown.x())
               .arg(shown.y())
               .arg(shown.width())
               .arg(shown.height())
               .arg(QLatin1String(kept))
               .arg(keptRect.x())
               .arg(keptRect.y())
               .arg(keptRect.width())
               .arg(keptRect.height());
    // Hidden notices may still be children of the wizard, so the count goes by visibility. More
    // than one visible notice means that the previous step's message was left standing.
    const QList<promptMessageWidget*> notices
        = wizard->findChildren<promptMessageWidget*>(QString(), Qt::FindDirectChildrenOnly);
    const auto shownNotices = std::count_if(
        notices.cbegin(), notices.cend(), [](const promptMessageWidget* each) { return each->isVisible(); });
    *why += QStringLiteral(", %1 notices shown").arg(shownNotices);
    return wizard->rect().contains(shown) && !shown.intersects(keptRect) && shownNotices == 1;
}

QString iconOf(QLabel* icon)
{
    // Takes the text between "url(" and the next ")" in the style sheet, so "image: url(:/a.png)"
    // gives ":/a.png". Without a url the result is an empty string, which then fails the
    // comparison with an icon path.
    static const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
    return url.match(icon->styleSheet()).captured(1);
}
} // namespace

// The tests share one sound server and the manager singletons, and Qt Test runs the slots in the
// order they are declared. That order matters: the test without devices needs the server still
// empty, the next one loads its modules, and switchToTheVirtualDevices() changes the devices for
// the tests after it. Moving a slot across one of these points changes what it finds.
class TestDeviceDetecting : public QObject
{
    Q_OBJECT
private:
    PulseAudioServer m_pulse;
    ZoStrovaMgr* m_mgr = ZoStrovaMgr::instance();
    ZoDeviceMgr* m_devices = ZoDeviceMgr::instance();

    // Initialises the manager and then reads the device lists. It runs a second time once the
    // device set in the environment has changed, so that the lists come from the new set.
    void login()
    {
        ZoLiveInitParams params;
        params.userId = QStringLiteral("1001");
        m_mgr->init(params);
        m_devices->initDevices();
    }

    // A wizard shown offscreen, with "Start" pressed once the engine is ready.
    std::unique_ptr<DeviceDetectingWidget> startedWizard()
    {
        // Returns null when "Start" stays disabled for the whole wait, so callers check the
        // pointer before using it. On success the wizard already stands on the speaker step.
        auto wizard = std::make_unique<DeviceDetectingWidget>();
        wizard->show();
        QPushButton* start = button(wizard.get(), QStringLiteral("pushButtonStart"));
        if (!QTest::qWaitFor([start] { return start->isEnabled(); }, kWait))
            return nullptr;
        start->click();
        return wizard;
    }

private slots:
    void initTestCase()
    {
        // The order counts: the variable is cleared so that a value inherited from the shell
        // cannot select virtual devices, and the private server's address is exported before
        // login() starts the engine. Otherwise the first tests could see the machine's own
        // devices.
        QVERIFY(TestSupport::resetUserFolders());
        qunsetenv("NORVALE_LIVE_DEVICE_SET");
        QString error;
        QVERIFY2(m_pulse.start(&error), qPrintable(error));
        m_pulse.exportToEnvironment();
        login();
        QVERIFY(m_mgr->engine() && m_mgr->engine()->isInitialized());
    }

    // The form carries every object the wizard's code and its by-name slots use.
    void everyObjectTheCodeUsesIsInTheForm()
    {
        // Capturing starts before the wizard is built, because Qt connects the on_..._clicked
        // slots by name during construction and logs "No matching signal" there for a slot without
        // its widget.
        MessageCapture logs;
        DeviceDetectingWidget wizard;
        QVERIFY2(
            !logs.contains(QStringLiteral("No matching signal")), qPrintable(logs.messages().join('\n')));
        const QMetaObject* meta = wizard.metaObject();
        static const QRegularExpression bySlot(QStringLiteral("^on_(.+)_clicked\\(\\)$"));
        int byName = 0;
        // Starting at methodOffset() leaves out the methods inherited from the base classes. A
        // slot "on_pushButtonStart_clicked()" asks for a QPushButton named "pushButtonStart".
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QRegularExpressionMatch match
                = bySlot.match(QString::fromLatin1(meta->method(i).methodSignature()));
            if (!match.hasMatch())
                continue;
            ++byName;
            QVERIFY2(wizard.findChild<QPushButton*>(match.captured(1)), qPrintable(match.captured(1)));
        }
        // Guards against an empty pass: if the slots were renamed or the pattern stopped matching,
        // the loop would check nothing and still succeed.
        QVERIFY(byName >= 14);
        for (const char* name : {"tabWidgetOut", "tabWidgetIn", "widgetPlayTitle", "videoPanel",
                 "progressBarSpeaker", "AiBoxPlayer", "AiBoxPlayer_xp", "AiBoxSpeaker", "AiBoxVideo",
                 "labelPlayerTitle", "labelSpeakerTitle", "labelVideoTitle", "labelDetectingFinish",
                 "labelPlayerType", "labelSpeakerType", "labelVideoType", "labelDeviceFault",
                 "labelClassType", "labelVideoLoading", "labelNoPlayer", "labelNoMicrophone", "labelNoCamera",
                 "labelPlayerNote", "labelSpeakerNote", "labelVideoNote"})
            QVERIFY2(wizard.findChild<QWidget*>(QLatin1String(name)), name);
        // Both tab bars are hidden and both start on their first page; the preview fills its panel.
        QCOMPARE(wizard.findChild<QTabWidget*>("tabWidgetOut")->currentIndex(), 0);
        QCOMPARE(innerPage(&wizard), 0);
        QCOMPARE(wizard.videoRender()->parentWidget()->objectName(), QStringLiteral("videoPanel"));
        QCOMPARE(wizard.videoRender()->size(), QSize(250, 180));
    }

    // In the student build the form speaks Chinese: no English word is left on any label or button.
    void everyTextIsTranslated()
    {
        // The translator has to be installed before the wizard is built, since the texts are read
        // right after construction and nothing translates them again here.
        LanguageInternationalization::instance()->init();
        QVERIFY(LanguageInternationalization::instance()->installedTranslator());
        DeviceDetectingWidget wizard;
        // Two Latin letters in a row count as English, so a single letter passes. The product
        // names in the list are cut out first, as they stay in Latin script in a Chinese text as
        // well.
        static const QRegularExpression english(QStringLiteral("[A-Za-z]{2,}"));
        static const QStringList names {QStringLiteral("USB"), QStringLiteral("QQ"), QStringLiteral("Skype")};
        QStringList texts;
        for (const QLabel* each : wizard.findChildren<QLabel*>())
            texts << each->text();
        for (const QPushButton* each : wizard.findChildren<QPushButton*>())
            texts << each->text();
        texts << wizard.windowTitle();
        for (QString text : texts) {
            for (const QString& name : names)
                text.remove(name);
            QVERIFY2(!english.match(text).hasMatch(), qPrintable(text));
        }
    }

    // Each test page's notes: its own advice (the microphone page's is not the speaker's), in a
    // column wide enough to read, beside the page's other widgets and inside the page.
    void theNotesAreReadableBesideTheirPage_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<int>("page");
        QTest::newRow("speaker") << "label_6" << 1;
        QTest::newRow("microphone") << "label_12" << 2;
        QTest::newRow("camera") << "label_14" << 3;
    }

    void theNotesAreReadableBesideTheirPage()
    {
        QFETCH(QString, notes);
        QFETCH(int, page);
        DeviceDetectingWidget wizard;
        wizard.show();
        // Both tab widgets have to show the right page, the outer one first leaving its start
        // page. Widgets on a page that is not current are not visible, and the overlap check below
        // skips invisible ones.
        wizard.findChild<QTabWidget*>(QStringLiteral("tabWidgetOut"))->setCurrentIndex(1);
        auto* inner = wizard.findChild<QTabWidget*>(QStringLiteral("tabWidgetIn"));
        inner->setCurrentIndex(page);
        // Sizes and positions are measured below, so the window must be exposed and the pending
        // layout events handled first.
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        QApplication::processEvents();
        auto* label = wizard.findChild<QLabel*>(notes);
        QVERIFY(label);
        // The notes of the two other pages must differ from this page's, which catches advice
        // copied from one page to another.
        for (const char* other : {"label_6", "label_12", "label_14"}) {
            if (notes != QLatin1String(other))
                QVERIFY2(wizard.findChild<QLabel*>(other)->text() != label->text(), other);
        }
        QVERIFY2(label->width() >= 200, qPrintable(QString::number(label->width())));
        QWidget* pageWidget = inner->currentWidget();
        const QRect notesRect = QRect(label->mapTo(pageWidget, QPoint(0, 0)), label->size());
        QVERIFY(pageWidget->rect().contains(notesRect));
        // Compares the notes with visible siblings alone. Containers around the label and widgets
        // inside other containers are skipped, because an overlap with those is part of normal
        // nesting and says nothing about the layout.
        for (const QWidget* other : pageWidget->findChildren<QWidget*>()) {
            if (other == label || !other->isVisible() || other->isAncestorOf(label)
                || label->isAncestorOf(other) || other->parentWidget() != label->parentWidget())
                continue;
            const QRect otherRect(other->mapTo(pageWidget, QPoint(0, 0)), other->size());
            QVERIFY2(!otherRect.intersects(notesRect), qPrintable(other->objectName()));
        }
    }

    // A machine without any device: every step says so instead of showing an empty list, each can
    // still be answered, and the report names the three steps that could not be tested.
    void withoutDevicesEveryStepSaysSoAndTheReportNamesThem()
    {
        // These three checks state the precondition: the private server has no modules loaded by
        // this test yet. If they fail, the steps below would run against real devices and their
        // results would mean nothing.
        QVERIFY(m_devices->speakerList().devices.isEmpty());
        QVERIFY(m_devices->microphoneList().devices.isEmpty());
        QVERIFY(m_devices->cameraList().devices.isEmpty());
        auto wizard = startedWizard();
        QVERIFY(wizard);
        QString why;
        QCOMPARE(innerPage(wizard.get()), 1);
        // isHidden() reads the widget's own flag, whereas isVisible() would also depend on the
        // page around it being shown.
        QVERIFY(!label(wizard.get(), "labelNoPlayer")->isHidden());
        QVERIFY(wizard->findChild<QComboBox*>("AiBoxPlayer")->isHidden());
        // Each step's "no device" notice leaves the step's own control in sight.
        QTRY_VERIFY2_WITH_TIMEOUT(
            noticeLeavesInSight(wizard.get(), "pushButtonPlayStart", &why), qPrintable(why), 2000);
        QVERIFY(click(wizard.get(), "pushButtonPlayerOn"));
        QCOMPARE(innerPage(wizard.get()), 2);
        QVERIFY(!label(wizard.get(), "labelNoMicrophone")->isHidden());
        QVERIFY(wizard->findChild<QComboBox*>("AiBoxSpeaker")->isHidden());
        QTRY_VERIFY2_WITH_TIMEOUT(
            noticeLeavesInSight(wizard.get(), "progressBarSpeaker", &why), qPrintable(why), 2000);
        QVERIFY(click(wizard.get(), "pushButtonSpeakerOn"));
        QCOMPARE(innerPage(wizard.get()), 3);
        QVERIFY(!label(wizard.get(), "labelNoCamera")->isHidden());
        QCOMPARE(wizard->findChild<QComboBox*>("AiBoxVideo")->count(), 0);
        QTRY_VERIFY2_WITH_TIMEOUT(
            noticeLeavesInSight(wizard.get(), "widget_14", &why), qPrintable(why), 2000);
        QVERIFY(click(wizard.get(), "pushButtonVideoOn"));
        QCOMPARE(innerPage(wizard.get()), 4);
        // The three steps were answered with their "On" buttons, yet the report shows NotTested
        // and a note for each. A missing device outweighs the user's answer.
        for (const char* note : {"labelPlayerNote", "labelSpeakerNote", "labelVideoNote"})
            QVERIFY2(!label(wizard.get(), note)->isHidden(), note);
        for (const char* icon : {"labelPlayerType", "labelSpeakerType", "labelVideoType"})
            QCOMPARE(iconOf(label(wizard.get(), icon)),
                DeviceTestVerdicts::iconPath(DeviceTestVerdicts::NotTested));
        QVERIFY(!label(wizard.get(), "labelDeviceFault")->isHidden());
        QVERIFY(label(wizard.get(), "labelClassType")->isHidden());
        QVERIFY(!button(wizard.get(), "pushButtonRestart")->isHidden());
        // The spy is attached before the click, and the count of exactly one also rules out a
        // close that is signalled twice.
        QSignalSpy closed(wizard.get(), &DeviceDetectingWidget::signal_close);
        QVERIFY(click(wizard.get(), "pushButtonFinish"));
        QCOMPARE(closed.count(), 1);
    }

    // A real level from the sound server's sine source moves the meter; the camera that is still
    // missing is reported.
    void aRealMicrophoneMovesTheMeter()
    {
        // loadModule() is expected to return a number of 0 or more on success. The null sink
        // provides the speaker and the sine source a microphone with a steady tone, so no real
        // hardware is needed.
        QVERIFY(m_pulse.loadModule(QStringLiteral("module-null-sink"), {QStringLiteral("sink_name=speakers")})
            >= 0);
        QVERIFY(m_pulse.loadModule(QStringLiteral("module-sine-source"), {QStringLiteral("source_name=tone")})
            >= 0);
        // The new devices need not be listed yet when loadModule() returns. Waiting here, before
        // the wizard starts, makes sure that its choosers are filled from complete lists.
        QTRY_VERIFY_WITH_TIMEOUT(!m_devices->microphoneList().devices.isEmpty(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!m_devices->speakerList().devices.isEmpty(), kWait);
        auto wizard = startedWizard();
        QVERIFY(wizard);
        QVERIFY(label(wizard.get(), "labelNoPlayer")->isHidden());
        QVERIFY(click(wizard.get(), "pushButtonPlayerOn"));
        QVERIFY(label(wizard.get(), "labelNoMicrophone")->isHidden());
        QCOMPARE(wizard->findChild<QComboBox*>("AiBoxSpeaker")->currentText(),
            m_devices->microphoneList().selectedName);
        auto* meter = wizard->findChild<QProgressBar*>(QStringLiteral("progressBarSpeaker"));
        // One value above 0 is enough here, as it can come only from sound reaching the meter;
        // movement is checked on the virtual microphone later.
        QTRY_VERIFY_WITH_TIMEOUT(meter->value() > 0, kWait);
        QVERIFY(click(wizard.get(), "pushButtonSpeakerOn"));
        QVERIFY(!label(wizard.get(), "labelNoCamera")->isHidden());
        QVERIFY(click(wizard.get(), "pushButtonVideoOn"));
        // Speaker and microphone were present and confirmed, so they are Good, while the absent
        // camera is NotTested although it was confirmed too. That one gap is enough to keep
        // labelClassType hidden.
        QCOMPARE(iconOf(label(wizard.get(), "labelPlayerType")),
            DeviceTestVerdicts::iconPath(DeviceTestVerdicts::Good));
        QCOMPARE(iconOf(label(wizard.get(), "labelSpeakerType")),
            DeviceTestVerdicts::iconPath(DeviceTestVerdicts::Good));
        QCOMPARE(iconOf(label(wizard.get(), "labelVideoType")),
            DeviceTestVerdicts::iconPath(DeviceTestVerdicts::NotTested));
        QVERIFY(label(wizard.get(), "labelPlayerNote")->isHidden());
        QVERIFY(!label(wizard.get(), "labelVideoNote")->isHidden());
        QVERIFY(label(wizard.get(), "labelClassType")->isHidden());
    }

    // From here on: the engine's virtual devices.
    void switchToTheVirtualDevices()
    {
        // The variable has to be set before login(), which reads the device lists anew. The
        // remaining tests build on this state, so running one of them alone leaves it on the sound
        // server's devices.
        qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
        login();
        QCOMPARE(m_devices->cameraList().devices.size(), 1);
        QCOMPARE(m_devices->microphoneList().selectedId, QStringLiteral("virtual:microphone"));
    }

    void startWaitsForTheEngine_data()
    {
        QTest::addColumn<bool>("engineReady");
        QTest::newRow("engine not ready yet") << false;
        QTest::newRow("engine ready before") << true;
    }

    void startWaitsForTheEngine()
    {
        QFETCH(bool, engineReady);
        LiveEngine* engine = m_mgr->engine();
        // The first row takes the engine down and brings it back up before it ends. The second row
        // and the tests after it rely on that, so a failure in between can make them fail as well.
        if (!engineReady)
            engine->release();
        const QString initEvent = QLatin1String(ZoLiveEvent::EngineInit);
        // Counted before the wizard exists, so that handlers registered elsewhere do not matter. A
        // wizard on an unready engine adds one handler for the init event and drops it once the
        // event has come; on a ready engine it adds none.
        const int handles = ZoLiveUtils::instance()->handleCount(initEvent);
        DeviceDetectingWidget wizard;
        QPushButton* start = button(&wizard, QStringLiteral("pushButtonStart"));
        QCOMPARE(start->isEnabled(), engineReady);
        QCOMPARE(ZoLiveUtils::instance()->handleCount(initEvent), handles + (engineReady ? 0 : 1));
        if (engineReady)
            return;
        // Meanwhile the wizard can still be left.
        QVERIFY(button(&wizard, QStringLiteral("pushButtonClosed"))->isEnabled());
        // Runs the event loop for a moment without starting the engine, which shows that "Start"
        // does not enable itself by a timer or a queued call.
        QTest::qWait(50);
        QVERIFY(!start->isEnabled());
        engine->start();
        QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), kWait);
        QCOMPARE(ZoLiveUtils::instance()->handleCount(initEvent), handles);
    }

    // What each step asks of the engine, in order; the last step of each row ends by destroying the
    // wizard, which stops every test.
    void eachStepRunsItsEngineTestsInOrder_data()
    {
        // The expected steps are a selection, because inOrder() allows others in between; that is
        // why some rows leave out startDeviceTest. In the microphone and camera steps, a final 1
        // switches the test on and 0 switches it off.
        const QString sound = DeviceDetectingWidget::getAudioTestFile();
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("leaving the speaker step stops the sound before the microphone test")
            << QStringList {"pushButtonPlayStart", "pushButtonPlayerOn"}
            << QStringList {"startDeviceTest", "playTestFile: " + sound + ", 1",
                   "playTestFile: " + sound + ", 0", "enableMicrophoneTest: 1", "stopDeviceTest"};
        QTest::newRow("the microphone test ends before the preview starts")
            << QStringList {"pushButtonPlayerOff", "pushButtonSpeakerOn"}
            << QStringList {"enableMicrophoneTest: 1", "enableMicrophoneTest: 0", "enableCameraTest: 1",
                   "stopDeviceTest"};
        QTest::newRow("the preview ends on the report")
            << QStringList {"pushButtonPlayerOn", "pushButtonSpeakerOff", "pushButtonVideoOn"}
            << QStringList {
                   "enableMicrophoneTest: 0", "enableCameraTest: 1", "enableCameraTest: 0", "stopDeviceTest"};
        QTest::newRow("closing on the microphone step stops its test and the sound")
            << QStringList {"pushButtonPlayerOn", "pushButtonClose"}
            << QStringList {"enableMicrophoneTest: 1", "enableMicrophoneTest: 0", "playTestFile: , 1",
                   "stopDeviceTest"};
        QTest::newRow("closing while the sound plays stops it")
            << QStringList {"pushButtonPlayStart", "pushButtonClose"}
            << QStringList {"playTestFile: " + sound + ", 1", "playTestFile: , 1", "stopDeviceTest"};
    }

    void eachStepRunsItsEngineTestsInOrder()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, steps);
        QVERIFY(QFileInfo(DeviceDetectingWidget::getAudioTestFile()).isFile());
        // Has to exist before the wizard does, or the early startDeviceTest line would be missed.
        MessageCapture logs;
        {
            // The wizard lives in its own block, so it is destroyed before the log is read and its
            // closing stopDeviceTest is included.
            auto wizard = startedWizard();
            QVERIFY(wizard);
            for (const QString& name : clicks)
                QVERIFY2(click(wizard.get(), name), qPrintable(name));
        }
        const QStringList seen = engineSteps(logs.messages());
        QVERIFY2(inOrder(seen, steps), qPrintable(seen.join('\n')));
        // inOrder() has passed with a non-empty expectation by now, so seen has at least one entry
        // and last() is allowed.
        QCOMPARE(seen.last(), QStringLiteral("stopDeviceTest"));
    }

    // The microphone step shows a moving level, the camera step the engine's moving test picture.
    void theCameraAndMicrophoneStepsShowLivePictureAndLevel()
    {
        auto wizard = startedWizard();
        QVERIFY(wizard);
        QVERIFY(click(wizard.get(), "pushButtonPlayerOn"));
        auto* meter = wizard->findChild<QProgressBar*>(QStringLiteral("progressBarSpeaker"));
        // Collects the distinct values the meter takes. Three different ones show that the level
        // moves, which a single value above 0 would not; and 0 must not be among them, since the
        // tone does not pause.
        QSet<int> levels;
        connect(meter, &QProgressBar::valueChanged, this, [&levels](int value) { levels.insert(value); });
        QTRY_VERIFY_WITH_TIMEOUT(levels.size() >= 3, kWait);
        QVERIFY(!levels.contains(0));
        QVERIFY(click(wizard.get(), "pushButtonSpeakerOn"));
        QCOMPARE(
            wizard->findChild<QComboBox*>("AiBoxVideo")->currentText(), m_devices->cameraList().selectedName);
        ZoCpuVideoRender* preview = wizard->videoRender();
        QTRY_VERIFY_WITH_TIMEOUT(preview->frameCount() >= 3, kWait);
        // The frame count alone would also rise if the same picture were drawn again, so a later
        // grab has to differ from this one.
        const QImage shown = preview->grab().toImage();
        QTRY_VERIFY_WITH_TIMEOUT(preview->grab().toImage() != shown, kWait);
        QVERIFY(label(wizard.get(), "labelNoCamera")->isHidden());
        QVERIFY(click(wizard.get(), "pushButtonVideoOn"));
        // One more frame is tolerated, since it may have been on its way when the preview was
        // stopped. A preview still running would be expected to add more during the 300 ms.
        const int frames = preview->frameCount();
        QTest::qWait(300);
        QVERIFY2(preview->frameCount() <= frames + 1, "the preview stops on the report");
    }

    // Filling a chooser applies its choice once (the speaker and camera) or not at all (the
    // microphone, shown as it is), also when the chosen entry is not the first.
    void fillingAChooserAppliesItsChoiceOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("applied");
        QTest::newRow("speaker") << "AiBoxPlayer" << 1;
        QTest::newRow("camera") << "AiBoxVideo" << 1;
        QTest::newRow("microphone") << "AiBoxSpeaker" << 0;
    }

    void fillingAChooserAppliesItsChoiceOnce()
    {
        QFETCH(QString, kind);
        QFETCH(int, applied);
        DeviceDetectingWidget wizard;
        // A copy that the test may extend without touching the manager's own list.
        ZoLiveDeviceList list = kind == "AiBoxPlayer" ? m_devices->speakerList()
            : kind == "AiBoxVideo"                    ? m_devices->cameraList()
                                                      : m_devices->microphoneList();
        // An entry past the manager's own list: applying it is refused and logged, nothing changes.
        list.devices.append({QStringLiteral("Last device"), QStringLiteral("last-device")});
        // The selected entry is the last one on purpose. A QComboBox makes its first entry current
        // as soon as it is filled, so a chooser that listened during filling would apply that one
        // too and be counted twice.
        list.selectedName = QStringLiteral("Last device");
        MessageCapture logs;
        if (kind == "AiBoxPlayer")
            wizard.setPlayoutDeviceBox(list);
        else if (kind == "AiBoxVideo")
            wizard.setVideoDeviceBox(list);
        else
            wizard.setRecordingDeviceBox(list);
        QCOMPARE(wizard.findChild<QComboBox*>(kind)->currentText(), QStringLiteral("Last device"));
        // Applying a choice logs a line that starts with the chooser's name. The colon or space
        // after the name keeps out longer names that begin alike, such as "AiBoxPlayer_xp".
        const QStringList lines = logs.messages().filter(QRegularExpression("^" + kind + "[: ]"));
        QVERIFY2(lines.size() == applied, qPrintable(lines.join('\n')));
    }

    void theReportShowsTheVerdicts_data()
    {
        QTest::addColumn<bool>("speaker");
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<bool>("camera");
        QTest::newRow("all good") << true << true << true;
        QTest::newRow("speaker not heard") << false << true << true;
        QTest::newRow("microphone not moving") << true << false << true;
        QTest::newRow("camera not seen") << true << true << false;
        QTest::newRow("nothing works") << false << false << false;
    }

    void theReportShowsTheVerdicts()
    {
        QFETCH(bool, speaker);
        QFETCH(bool, microphone);
        QFETCH(bool, camera);
        auto wizard = startedWizard();
        QVERIFY(wizard);
        QVERIFY(click(wizard.get(), speaker ? "pushButtonPlayerOn" : "pushButtonPlayerOff"));
        QVERIFY(click(wizard.get(), microphone ? "pushButtonSpeakerOn" : "pushButtonSpeakerOff"));
        QVERIFY(click(wizard.get(), camera ? "pushButtonVideoOn" : "pushButtonVideoOff"));
        QCOMPARE(innerPage(wizard.get()), 4);
        // With the devices present a negative answer gives Fault and not NotTested, in contrast to
        // the run without devices.
        const auto icon = [](bool ok) {
            return DeviceTestVerdicts::iconPath(ok ? DeviceTestVerdicts::Good : DeviceTestVerdicts::Fault);
        };
        QCOMPARE(iconOf(label(wizard.get(), "labelPlayerType")), icon(speaker));
        QCOMPARE(iconOf(label(wizard.get(), "labelSpeakerType")), icon(microphone));
        QCOMPARE(iconOf(label(wizard.get(), "labelVideoType")), icon(camera));
        const bool allGood = speaker && microphone && camera;
        // labelClassType appears when the three answers are positive; a single negative one
        // replaces it with labelDeviceFault and the restart button.
        QCOMPARE(label(wizard.get(), "labelClassType")->isHidden(), !allGood);
        QCOMPARE(label(wizard.get(), "labelDeviceFault")->isHidden(), allGood);
        QCOMPARE(button(wizard.get(), "pushButtonRestart")->isHidden(), allGood);
        // The notes belong to devices that could not be tested, so they stay hidden even in the
        // rows with faults.
        for (const char* note : {"labelPlayerNote", "labelSpeakerNote", "labelVideoNote"})
            QVERIFY2(label(wizard.get(), note)->isHidden(), note);
        if (allGood)
            return;
        // "Test again" leads back to the start page, and "Start" runs every step again.
        QVERIFY(click(wizard.get(), "pushButtonRestart"));
        QCOMPARE(wizard->findChild<QTabWidget*>("tabWidgetOut")->currentIndex(), 0);
        QVERIFY(click(wizard.get(), "pushButtonStart"));
        QCOMPARE(innerPage(wizard.get()), 1);
        // The colour marks the title of the current step. After the restart it must be on the
        // speaker title again and gone from the title of the report, where the last round ended.
        QVERIFY(label(wizard.get(), "labelPlayerTitle")->styleSheet().contains("#f06450"));
        QVERIFY(!label(wizard.get(), "labelDetectingFinish")->styleSheet().contains("#f06450"));
    }

    void theMeterTakesLevelsWithinItsRange_data()
    {
        QTest::addColumn<KxAny>("payload");
        QTest::addColumn<int>("shown");
        // An invalid QVariant leaves the volume key out of the map, which is how the "no volume"
        // row builds its payload.
        const auto level = [](const QVariant& volume) {
            QVariantMap map;
            map.insert(QStringLiteral("uid"), QStringLiteral("1001"));
            if (volume.isValid())
                map.insert(QStringLiteral("volume"), volume);
            return KxAny(map);
        };
        QTest::newRow("0 empties it") << level(0) << 0;
        QTest::newRow("255 fills it") << level(255) << 255;
        QTest::newRow("a middle level") << level(128) << 128;
        // 77 is the level the test sets beforehand, so finding it again means that the payload was
        // ignored. A missing volume is different: it counts as 0 and empties the meter.
        QTest::newRow("-1 is ignored") << level(-1) << 77;
        QTest::newRow("256 is ignored") << level(256) << 77;
        QTest::newRow("no volume counts as 0") << level(QVariant()) << 0;
        QTest::newRow("not a map is ignored") << KxAny(QStringLiteral("loud")) << 77;
    }

    void theMeterTakesLevelsWithinItsRange()
    {
        QFETCH(KxAny, payload);
        QFETCH(int, shown);
        DeviceDetectingWidget wizard;
        auto* meter = wizard.findChild<QProgressBar*>(QStringLiteral("progressBarSpeaker"));
        QVariantMap before;
        before.insert(QStringLiteral("volume"), 77);
        // The meter is compared right after the dispatch, so the event must reach the wizard
        // before dispatchEvent() returns. The wizard was not started, which shows that it listens
        // from construction on.
        ZoLiveUtils::instance()->dispatchEvent(QLatin1String(ZoLiveEvent::VolumeChange), before);
        QCOMPARE(meter->value(), 77);
        ZoLiveUtils::instance()->dispatchEvent(QLatin1String(ZoLiveEvent::VolumeChange), payload);
        QCOMPARE(meter->value(), shown);
        QCOMPARE(meter->minimum(), 0);
        QCOMPARE(meter->maximum(), 255);
    }

    // The lobby's first run: closing the wizard before "Start" still notes the test as done. Opening
    // the wizard again meanwhile raises the open one instead of making a second.
    void closingBeforeStartStillRecordsTheTest()
    {
        m_devices->setDeviceConfig(kCheckedKey, QStringLiteral("0"));
        QVERIFY(FirstRunDeviceTest::isNeeded());
        QPointer<DeviceDetectingWidget> first;
        bool secondWasTheFirst = false;
        int wizards = 0;
        // FirstRunDeviceTest::run() returns only when the wizard is closed, so the checks are
        // queued beforehand and run inside its event loop. The captured locals outlive them
        // because run() is called from this same function.
        QTimer::singleShot(0, this, [&] {
            first = DeviceDetectingWidget::openWizard();
            QVERIFY(first && first->isVisible() && first->isModal());
            // Queued before showOnly() is called a second time, so it runs whether that call
            // returns at once or waits for the wizard to close.
            QTimer::singleShot(0, this, [&] {
                secondWasTheFirst = DeviceDetectingWidget::openWizard() == first;
                // Counts the visible wizards among the top-level windows; a second showOnly() that
                // built its own would make it 2.
                for (QWidget* widget : QApplication::topLevelWidgets())
                    wizards += qobject_cast<DeviceDetectingWidget*>(widget) && widget->isVisible() ? 1 : 0;
                QVERIFY(FirstRunDeviceTest::isNeeded()); // not noted while the wizard is open
                button(first, QStringLiteral("pushButtonClosed"))->click();
            });
            DeviceDetectingWidget::showOnly();
        });
        // Should the wizard never close, deleting it ends the wait (and the checks below fail).
        QTimer guard;
        guard.setSingleShot(true);
        // openWizard() hands back the wizard that is open, or null, and creates none. Deleting
        // null does nothing, so a late timeout is harmless.
        connect(&guard, &QTimer::timeout, this, [] { delete DeviceDetectingWidget::openWizard(); });
        guard.start(kWait);
        FirstRunDeviceTest::run();
        QVERIFY(first);
        QVERIFY(secondWasTheFirst);
        QCOMPARE(wizards, 1);
        QCOMPARE(m_devices->getDeviceConfig(kCheckedKey), QStringLiteral("1"));
        QVERIFY(!FirstRunDeviceTest::isNeeded());
        // The wizard is still there when run() returns and is deleted by a later event.
        // QTRY_VERIFY keeps the event loop going until the QPointer turns null.
        QTRY_VERIFY(first.isNull()); // deleted once closed
        QVERIFY(!DeviceDetectingWidget::openWizard());
    }

    // A close asked for by the window system ends the caller's wait as the close routine does.
    void aWindowSystemCloseEndsTheWait()
    {
        QPointer<DeviceDetectingWidget> wizard;
        QTimer::singleShot(0, this, [&] {
            wizard = DeviceDetectingWidget::openWizard();
            QVERIFY(wizard);
            // QWidget::close() sends the same close event as the window's own close button,
            // bypassing the wizard's buttons.
            wizard->close();
        });
        // The guard would also end the wait, by deleting the wizard after kWait. An elapsed time
        // below that limit shows that the close itself did it.
        QElapsedTimer waited;
        waited.start();
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [] { delete DeviceDetectingWidget::openWizard(); });
        guard.start(kWait);
        DeviceDetectingWidget::showOnly();
        QVERIFY(waited.elapsed() < kWait);
        // Still alive at this point, which rules out the guard's deletion too; the deferred
        // deletion is awaited on the next line.
        QVERIFY(wizard);
        QTRY_VERIFY(wizard.isNull());
    }

    void cleanupTestCase()
    {
        // The engine is released while m_pulse still exists, since the server object is a member
        // and goes only with the test object.
        if (m_mgr->engine())
            m_mgr->engine()->release();
    }
};

// Widgets need a QApplication, which this macro creates before the test object. The singletons
// fetched by the member initialisers are therefore first asked for with the application already in
// place.
QTEST_MAIN(TestDeviceDetecting)
#include "test_devicedetecting.moc"
