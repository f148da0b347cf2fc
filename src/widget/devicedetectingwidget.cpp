/*
 * Runs the speaker, microphone and camera checks one after another in a frameless window. A yes or
 * no button goes through answer(), which records the verdict; jumpCurrentChoose() then turns the
 * page, and prepareCurrentChoose() stops the previous test, fills the chooser and starts the next
 * live test. m_currentDeviceKind holds the kind last refreshed, so a change reported by
 * ZoDeviceMgr updates the right chooser. m_deviceMgr also marks a running wizard: finishRun() sets
 * it to null, and the guarded device calls then do nothing. In the widget names, Player stands for
 * the speaker and Speaker for the microphone.
 */
#include "widget/devicedetectingwidget.h"

#include "live/devicemanager.h"
#include "live/kxany.h"
#include "live/liveengine.h"
#include "live/zoliveutils.h"
#include "mgr/actionlog.h"
#include "mgr/zodevicemgr.h"
#include "mgr/zostrovamgr.h"
#include "role/buildrole.h"
#include "ui_devicedetectingwidget.h"
#include "utility/pathutil.h"
#include "utility/translatelanguage.h"
#include "utility/widget/promptmessagewidget.h"
#include "utility/widget/windowplacement.h"
#include "utility/widget/zocpuvideorender.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QtDebug>

namespace {
// Device kinds of the engine's device map, as the wizard's refresh takes them.
constexpr int kMicrophoneKind = 1;
// These are not step codes: the speaker (2) is checked on step 0, the microphone (1) on step 2 and
// the camera (4) on step 3.
constexpr int kSpeakerKind = 2;
constexpr int kCameraKind = 4;

constexpr int kMeterMax = 255;
constexpr int kToastSeconds = 3;

const char* const kCurrentStepStyle
    = "QLabel{color: #ffffff;font-size: 12px;border-radius: 15px;background-color: #f06450;}";
const char* const kOtherStepStyle = "QLabel{color: #666666;font-size: 12px;border-radius: 15px;}";

void retainSizeWhenHidden(QWidget* widget)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}
} // namespace

// A QPointer turns null by itself when the wizard is destroyed, so the destructor has nothing to
// reset here.
QPointer<DeviceDetectingWidget> DeviceDetectingWidget::s_openWizard;

DeviceDetectingWidget* DeviceDetectingWidget::openWizard()
{
    return s_openWizard.data();
}

// Blocks the caller while events keep running. A second call made meanwhile raises the same wizard
// and waits in a nested loop of its own; one signal_close ends both, the inner one returning
// first.
void DeviceDetectingWidget::showOnly()
{
    QPointer<DeviceDetectingWidget> wizard = s_openWizard;
    if (wizard) {
        qInfo("device test wizard: one is open already; it is raised");
        wizard->showNormal();
        wizard->raise();
        wizard->activateWindow();
    } else {
        qInfo("device test wizard: opens");
        wizard = new DeviceDetectingWidget;
        wizard->setAttribute(Qt::WA_DeleteOnClose);
        wizard->setAttribute(Qt::WA_ShowModal);
        // No parent: centred on the screen of the window the user works in.
        const QWidget* active = QApplication::activeWindow();
        WindowPlacement::centreOnScreen(wizard, active ? active->screen() : nullptr);
        wizard->show();
    }
    QEventLoop loop;
    // signal_close comes while the close routine is still at work. quit() only marks the loop as
    // finished, so the routine runs to its end before exec() returns.
    connect(wizard, &DeviceDetectingWidget::signal_close, &loop, &QEventLoop::quit);
    // A wizard that goes without its close routine (deleted by its owner) ends the wait as well.
    connect(wizard, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::DialogExec);
    qInfo("device test wizard: closed");
}

DeviceDetectingWidget::DeviceDetectingWidget()
    : BaseMainWidget(nullptr)
    , ui(new Ui::DeviceDetectingWidget)
    , m_deviceMgr(ZoDeviceMgr::instance())
{
    if (s_openWizard)
        qWarning("device test wizard: a second one is made while one is open");
    s_openWizard = this;
    setResizable(false);
    // The on_..._clicked slots get no connect() here: setupUi() ties them by object name, so
    // renaming a button or its slot cuts the pair. The choosers' slots are tied by hand, because
    // fillBox() has to cut and restore them.
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);

    // Out page 0 is the start page and page 1 holds the steps; In pages 1 to 4 are speaker,
    // microphone, camera and report. Hidden tab bars leave page changes to jumpCurrentChoose().
    ui->tabWidgetOut->tabBar()->hide();
    ui->tabWidgetIn->tabBar()->hide();
    ui->tabWidgetOut->setCurrentIndex(0);
    ui->tabWidgetIn->setCurrentIndex(0);

    m_videoRender = new ZoCpuVideoRender(ui->videoPanel);
    m_videoRender->resize(ui->videoPanel->size());
    ui->labelNoCamera->raise();

    // Popup rows of the style sheet's height need a styled delegate.
    for (QComboBox* box : {ui->AiBoxPlayer, ui->AiBoxPlayer_xp, ui->AiBoxSpeaker, ui->AiBoxVideo})
        box->setItemDelegate(new QStyledItemDelegate(box));
    // Hiding the hint and the camera chooser must not move the rest of their pages.
    retainSizeWhenHidden(ui->widgetPlayTitle);
    // refreshDeviceBox() also passes this chooser as part of the area for the no-camera notice, so
    // its place has to be kept while it is hidden.
    retainSizeWhenHidden(ui->AiBoxVideo);
    retainSizeWhenHidden(ui->label_9);
    for (QWidget* widget :
        {static_cast<QWidget*>(ui->labelNoPlayer), static_cast<QWidget*>(ui->labelNoMicrophone),
            static_cast<QWidget*>(ui->labelNoCamera), static_cast<QWidget*>(ui->labelPlayerNote),
            static_cast<QWidget*>(ui->labelSpeakerNote), static_cast<QWidget*>(ui->labelVideoNote)})
        widget->hide();
    ui->progressBarSpeaker->setRange(0, kMeterMax);
    ui->progressBarSpeaker->setValue(0);

    // Start stays disabled until the engine is ready, since the tests run on it. EngineInit is
    // registered only when still awaited; the level events are registered in either case.
    const LiveEngine* engine = ZoStrovaMgr::instance()->engine();
    if (engine && engine->isInitialized()) {
        ui->pushButtonStart->setEnabled(true);
    } else {
        ui->pushButtonStart->setEnabled(false);
        // Mirrors the EngineInit registration, so the destructor removes the handler just when
        // onLiveInit() has not done so.
        m_waitingForEngine = true;
        ZoLiveUtils::instance()->registEventHandle(
            QLatin1String(ZoLiveEvent::EngineInit), &DeviceDetectingWidget::onLiveInit, this);
    }
    ZoLiveUtils::instance()->registEventHandle(
        QLatin1String(ZoLiveEvent::VolumeChange), &DeviceDetectingWidget::onLiveVolumeChange, this);
    connect(m_deviceMgr, &ZoDeviceMgr::onDeviceUpdate, this, &DeviceDetectingWidget::onDeviceUpdate);
}

DeviceDetectingWidget::~DeviceDetectingWidget()
{
    // Goes to ZoDeviceMgr::instance() and not to m_deviceMgr, which finishRun() has set to null by
    // the time a closed wizard is destroyed.
    disconnect(
        ZoDeviceMgr::instance(), &ZoDeviceMgr::onDeviceUpdate, this, &DeviceDetectingWidget::onDeviceUpdate);
    // At process exit the dispatcher may already be gone.
    if (ZoLiveUtils::exists()) {
        ZoLiveUtils::instance()->removeEventHandle(
            QLatin1String(ZoLiveEvent::VolumeChange), &DeviceDetectingWidget::onLiveVolumeChange, this);
        if (m_waitingForEngine) {
            ZoLiveUtils::instance()->removeEventHandle(
                QLatin1String(ZoLiveEvent::EngineInit), &DeviceDetectingWidget::onLiveInit, this);
        }
    }
    // finishRun() leaves the preview alone, so one still running ends here, before the base class
    // destructor takes down the child widgets.
    ZoDeviceMgr::instance()->setCameraPreview(m_videoRender, false);
    if (DeviceManager* manager = ZoStrovaMgr::instance()->deviceManager())
        manager->stopDeviceTest();
    delete ui;
}

QString DeviceDetectingWidget::getAudioTestFile()
{
    const QString path = PathUtil::getAppDir()
        + (isStudentApp() == 1 ? QStringLiteral("/audioTest/studentPlayerTest.wav")
                               : QStringLiteral("/audioTest/teacherPlayerTest.wav"));
    qInfo().noquote() << "filePath:" << path;
    return path;
}

// jumpCurrentChoose() and refreshDeviceBox() both ask here, so the page shown and the chooser
// filled belong together.
bool DeviceDetectingWidget::speakerStepWithoutSound()
{
    // Every system this client runs on plays the test sound through the engine; the chooser-only
    // speaker page stays in the form for systems that could not.
    return false;
}

void DeviceDetectingWidget::onLiveInit(const QString& type, const KxAny& data)
{
    Q_UNUSED(data)
    qInfo().noquote() << "onLiveInit" << type;
    // A one-shot handler: it removes itself, and clearing the flag keeps the destructor from
    // removing it again.
    ZoLiveUtils::instance()->removeEventHandle(
        QLatin1String(ZoLiveEvent::EngineInit), &DeviceDetectingWidget::onLiveInit, this);
    m_waitingForEngine = false;
    ui->pushButtonStart->setEnabled(true);
}

void DeviceDetectingWidget::onLiveVolumeChange(const QString& type, const KxAny& data)
{
    Q_UNUSED(type)
    QVariantMap map;
    try {
        map = kxAnyCast<QVariantMap>(data);
    } catch (const KxBadCast&) {
        qWarning("device test wizard: a level event without its map; ignored");
        return;
    }
    // A map without "volume" reads as 0 and empties the meter. A level outside the range, such as
    // 256, is dropped instead of clamped, so the meter keeps its last value.
    const int volume = map.value(QStringLiteral("volume")).toInt();
    if (volume < 0 || volume > kMeterMax)
        return;
    ui->progressBarSpeaker->setRange(0, kMeterMax);
    ui->progressBarSpeaker->setValue(volume);
}

void DeviceDetectingWidget::onDeviceUpdate()
{
    // Device changes can still arrive between finishRun() and the destructor.
    if (!m_deviceMgr)
        return;
    // Before the first step the kind is 0, which matches no case, so nothing is refreshed.
    refreshDeviceBox(m_currentDeviceKind);
}

// Codes 2, 3 and 4 are also the In page numbers. The old notice is closed first, because
// prepareCurrentChoose() may open one for the new step. The result counts only for step 5, where
// true closes the wizard and false returns to the start page; the verdicts come from answer().
void DeviceDetectingWidget::jumpCurrentChoose(const DEVICEDETECTIN_TYPE& step, const bool& result)
{
    qDebug() << "*********" << step;
    // A notice belongs to the step it was shown on.
    if (m_notice)
        m_notice->close();
    switch (step) {
    case 0:
        ui->tabWidgetOut->setCurrentIndex(1);
        ui->tabWidgetIn->setCurrentIndex(speakerStepWithoutSound() ? 0 : 1);
        prepareCurrentChoose(0);
        break;
    case 2:
    case 3:
    case 4:
        ui->tabWidgetIn->setCurrentIndex(step);
        prepareCurrentChoose(step);
        break;
    case 5:
        if (result)
            closeDetecting();
        else
            ui->tabWidgetOut->setCurrentIndex(0);
        break;
    default:
        break;
    }
}

void DeviceDetectingWidget::prepareCurrentChoose(DEVICEDETECTIN_TYPE step)
{
    switch (step) {
    case 0:
        refreshDeviceBox(kSpeakerKind);
        setStepTitleStyle(ui->labelPlayerTitle, ui->labelDetectingFinish);
        break;
    case 2:
        // The play button's slot is a toggle, so it is called only while the sound plays; it then
        // stops the sound and restores the button and the hint.
        if (m_testSoundPlaying)
            on_pushButtonPlayStart_clicked();
        // setRecordingDeviceBox() does not apply the choice, so the level test has to be started
        // here, and only when there is a microphone.
        refreshDeviceBox(kMicrophoneKind);
        if (m_deviceMgr && !m_deviceMgr->microphoneList().devices.isEmpty())
            setMicrophoneTest(true);
        setStepTitleStyle(ui->labelSpeakerTitle, ui->labelPlayerTitle);
        break;
    case 3:
        setMicrophoneTest(false);
        refreshDeviceBox(kCameraKind);
        if (m_deviceMgr && !m_deviceMgr->cameraList().devices.isEmpty())
            setCameraPreview(true);
        setStepTitleStyle(ui->labelVideoTitle, ui->labelSpeakerTitle);
        break;
    case 4:
        setCameraPreview(false);
        setStepTitleStyle(ui->labelDetectingFinish, ui->labelVideoTitle);
        showTestReport();
        break;
    default:
        break;
    }
}

// Only the two labels given change, so a caller has to name the title highlighted before. Step 0
// names the report's title, because a restarted run comes from there.
void DeviceDetectingWidget::setStepTitleStyle(QLabel* current, QLabel* previous)
{
    current->setStyleSheet(QLatin1String(kCurrentStepStyle));
    previous->setStyleSheet(QLatin1String(kOtherStepStyle));
}

void DeviceDetectingWidget::refreshDeviceBox(int kind)
{
    m_currentDeviceKind = kind;
    if (!m_deviceMgr)
        return;
    // Each step's notice lies over the step's question and advice, which have nothing to ask
    // without a device, and leaves the play button, the meter and the preview in sight.
    const auto toast = [this](const char* key, const QList<QWidget*>& area) {
        // Device changes may follow each other within the notice's few seconds; the earlier one is
        // closed so that they do not pile up.
        if (m_notice)
            m_notice->close();
        m_notice = promptMessageWidget::showPromptOver(
            Translatelanguage::instance()->getText(QLatin1String(key)), this, area, kToastSeconds);
    };
    switch (kind) {
    case kMicrophoneKind: {
        const ZoLiveDeviceList list = m_deviceMgr->microphoneList();
        showDeviceFound(DeviceTestVerdicts::Microphone, !list.devices.isEmpty());
        if (list.devices.isEmpty())
            toast("notanymicrophonedevices", {ui->label_10, ui->label_8});
        else
            setRecordingDeviceBox(list);
        break;
    }
    case kSpeakerKind: {
        const ZoLiveDeviceList list = m_deviceMgr->speakerList();
        showDeviceFound(DeviceTestVerdicts::Speaker, !list.devices.isEmpty());
        if (list.devices.isEmpty())
            toast("notanyspeakerdevices", {ui->label_13, ui->label_5});
        else if (speakerStepWithoutSound())
            setPlayoutDeviceBox_XP(list);
        else
            setPlayoutDeviceBox(list);
        break;
    }
    case kCameraKind: {
        const ZoLiveDeviceList list = m_deviceMgr->cameraList();
        showDeviceFound(DeviceTestVerdicts::Camera, !list.devices.isEmpty());
        if (list.devices.isEmpty()) {
            clearBox(ui->AiBoxVideo, &DeviceDetectingWidget::slot_AiBoxVideoCurrentIndexChanged);
            toast("notpluggedcameradevice", {ui->label_31, ui->AiBoxVideo});
        } else {
            setVideoDeviceBox(list);
        }
        break;
    }
    default:
        break;
    }
}

// Records the finding for the report as well as switching the page. It runs again on each refresh,
// so visibility is set in both directions and a device plugged in later brings its chooser back.
void DeviceDetectingWidget::showDeviceFound(DeviceTestVerdicts::Kind kind, bool found)
{
    m_verdicts.setDeviceFound(kind, found);
    switch (kind) {
    case DeviceTestVerdicts::Speaker:
        ui->AiBoxPlayer->setVisible(found);
        ui->AiBoxPlayer_xp->setVisible(found);
        ui->labelNoPlayer->setVisible(!found);
        break;
    case DeviceTestVerdicts::Microphone:
        ui->AiBoxSpeaker->setVisible(found);
        ui->labelNoMicrophone->setVisible(!found);
        // Without a microphone nothing is being tested.
        ui->label_9->setVisible(found);
        break;
    default:
        ui->AiBoxVideo->setVisible(found);
        ui->labelNoCamera->setVisible(!found);
        break;
    }
}

// Box rows keep the order of list.devices, and the slots rely on that to turn an index into a
// device. With devices A, B, C and selected name B, findText gives 1 and, with apply, slot(1)
// runs; a name not in the list gives -1, so row 0 is taken.
void DeviceDetectingWidget::fillBox(
    QComboBox* box, ChoiceSlot slot, const ZoLiveDeviceList& list, const char* logName, bool apply)
{
    // Clearing, adding the first row and setting the index can each emit an index change; with the
    // slot still connected, they would select devices midway through the fill.
    disconnect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, slot);
    box->clear();
    for (const auto& entry : list.devices) {
        qDebug().noquote() << logName << entry.first;
        box->addItem(entry.first);
    }
    const int found = box->findText(list.selectedName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    const int index = found >= 0 ? found : 0;
    box->setCurrentIndex(index);
    connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, slot);
    // Applied once, even when the index did not change, so the shown device is always the one in use.
    if (apply)
        (this->*slot)(index);
}

void DeviceDetectingWidget::clearBox(QComboBox* box, ChoiceSlot slot)
{
    // Emptying a filled box reports index -1, which is no choice; the slot is cut for that moment
    // and joined again for the next one.
    disconnect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, slot);
    box->clear();
    connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, slot);
}

void DeviceDetectingWidget::setPlayoutDeviceBox(const ZoLiveDeviceList& list)
{
    fillBox(
        ui->AiBoxPlayer, &DeviceDetectingWidget::slot_AiBoxPlayerCurrentIndexChanged, list, "names:", true);
}

void DeviceDetectingWidget::setPlayoutDeviceBox_XP(const ZoLiveDeviceList& list)
{
    fillBox(ui->AiBoxPlayer_xp, &DeviceDetectingWidget::slot_AiBoxPlayerCurrentIndexChanged, list,
        "names:", true);
}

void DeviceDetectingWidget::setVideoDeviceBox(const ZoLiveDeviceList& list)
{
    fillBox(ui->AiBoxVideo, &DeviceDetectingWidget::slot_AiBoxVideoCurrentIndexChanged, list, "names:", true);
}

void DeviceDetectingWidget::setRecordingDeviceBox(const ZoLiveDeviceList& list)
{
    // Shows the microphone in use without applying it again.
    fillBox(ui->AiBoxSpeaker, &DeviceDetectingWidget::slot_AiBoxSpeakerCurrentIndexChanged, list,
        "setRecordingDeviceBox names:", false);
}

// The list is read anew, so an index is checked against the devices present now: row 2 of a list
// that has shrunk to two is ignored.
void DeviceDetectingWidget::slot_AiBoxPlayerCurrentIndexChanged(int index)
{
    if (!m_deviceMgr)
        return;
    const ZoLiveDeviceList list = m_deviceMgr->speakerList();
    if (index < 0 || index >= list.devices.size()) {
        qInfo("AiBoxPlayer: index %d is not in the list of %d; ignored", index, int(list.devices.size()));
        return;
    }
    const auto& entry = list.devices.at(index);
    m_deviceMgr->selectSpeaker(entry.second);
    // Both strings go in through one arg() call, so a device name that contains %2 is not taken
    // for a placeholder.
    ActionLog::instance()->NormalInfo(QStringLiteral("AiBoxPlayer_currentIndexChanged"),
        QStringLiteral("{name:%1, id:%2}").arg(entry.first, entry.second));
    qDebug().noquote() << "AiBoxPlayer currentIndexChanged:" << entry.first;
}

void DeviceDetectingWidget::slot_AiBoxSpeakerCurrentIndexChanged(int index)
{
    if (!m_deviceMgr)
        return;
    const ZoLiveDeviceList list = m_deviceMgr->microphoneList();
    if (index < 0 || index >= list.devices.size()) {
        qInfo("AiBoxSpeaker: index %d is not in the list of %d; ignored", index, int(list.devices.size()));
        return;
    }
    const auto& entry = list.devices.at(index);
    m_deviceMgr->selectMicrophone(entry.second);
    // Turned on after the selection, so that the level shown comes from the new microphone.
    // Refills do not get here, since fillBox() is told not to apply microphones.
    setMicrophoneTest(true);
    ActionLog::instance()->NormalInfo(QStringLiteral("AiBoxSpeaker_currentIndexChanged"),
        QStringLiteral("{name:%1, id:%2}").arg(entry.first, entry.second));
    qDebug().noquote() << "AiBoxSpeaker currentIndexChanged:" << entry.first;
}

void DeviceDetectingWidget::slot_AiBoxVideoCurrentIndexChanged(int index)
{
    if (!m_deviceMgr)
        return;
    const ZoLiveDeviceList list = m_deviceMgr->cameraList();
    if (index < 0 || index >= list.devices.size()) {
        qInfo("AiBoxVideo: index %d is not in the list of %d; ignored", index, int(list.devices.size()));
        return;
    }
    const auto& entry = list.devices.at(index);
    // The preview goes down before the switch and up after it, so it runs on the new camera.
    // fillBox() also comes through here, so a device change on the camera step restarts the
    // preview even for the same camera.
    setCameraPreview(false);
    m_deviceMgr->selectCamera(entry.second);
    setCameraPreview(true);
    ActionLog::instance()->NormalInfo(QStringLiteral("AiBoxVideo_currentIndexChanged"),
        QStringLiteral("{name:%1, id:%2}").arg(entry.first, entry.second));
    qDebug().noquote() << "AiBoxVideo currentIndexChanged:" << entry.first;
}

void DeviceDetectingWidget::setMicrophoneTest(bool on)
{
    if (m_deviceMgr)
        m_deviceMgr->setMicrophoneTest(on);
}

// Does nothing once finishRun() has dropped the manager, which is why the destructor addresses the
// manager directly.
void DeviceDetectingWidget::setCameraPreview(bool on)
{
    if (m_deviceMgr)
        m_deviceMgr->setCameraPreview(m_videoRender, on);
}

// Reads the stored verdicts, so the last answer has to be recorded before it runs. Visibility is
// set both ways, because a restarted run shows the report again.
void DeviceDetectingWidget::showTestReport()
{
    const bool allGood = m_verdicts.allGood();
    ui->labelDeviceFault->setVisible(!allGood);
    ui->labelClassType->setVisible(allGood);
    ui->pushButtonRestart->setVisible(!allGood);
    const struct
    {
        DeviceTestVerdicts::Kind kind;
        QLabel* icon;
        QLabel* note;
    } rows[] = {
        {DeviceTestVerdicts::Speaker, ui->labelPlayerType, ui->labelPlayerNote},
        {DeviceTestVerdicts::Microphone, ui->labelSpeakerType, ui->labelSpeakerNote},
        {DeviceTestVerdicts::Camera, ui->labelVideoType, ui->labelVideoNote},
    };
    for (const auto& row : rows) {
        const DeviceTestVerdicts::State state = m_verdicts.state(row.kind);
        row.icon->setStyleSheet(
            QStringLiteral("border-image: url(%1);").arg(DeviceTestVerdicts::iconPath(state)));
        row.note->setVisible(state == DeviceTestVerdicts::NotTested);
    }
    qInfo("device test report: speaker %d, microphone %d, camera %d (0 good, 1 fault, 2 not tested)",
        int(m_verdicts.state(DeviceTestVerdicts::Speaker)),
        int(m_verdicts.state(DeviceTestVerdicts::Microphone)),
        int(m_verdicts.state(DeviceTestVerdicts::Camera)));
}

void DeviceDetectingWidget::on_pushButtonStart_clicked()
{
    // The device test is started before step 0, whose chooser applies a speaker at once. Without a
    // manager the wizard still moves on.
    if (DeviceManager* manager = ZoStrovaMgr::instance()->deviceManager())
        manager->startDeviceTest();
    jumpCurrentChoose(0, true);
    ActionLog::instance()->ClickInfo(QStringLiteral("click_user_begin_test_device"), QStringLiteral("{}"));
}

// The flag is flipped first and then passed on as the new state: the first click sends true and
// shows the pause icon, the second sends false and shows the speaker icon. Leaving the speaker
// step calls it too, to stop the sound.
void DeviceDetectingWidget::on_pushButtonPlayStart_clicked()
{
    if (m_testSoundPlaying) {
        m_testSoundPlaying = false;
        ui->widgetPlayTitle->show();
        ui->pushButtonPlayStart->setStyleSheet(
            QStringLiteral("border-image: url(:/image/setting/speakerOn.png);"));
    } else {
        m_testSoundPlaying = true;
        ui->widgetPlayTitle->hide();
        ui->pushButtonPlayStart->setStyleSheet(
            QStringLiteral("border-image: url(:/image/setting/SpeakerPause.png);"));
    }
    qInfo("on_pushButtonPlayStart_clicked: the test sound %s", m_testSoundPlaying ? "plays" : "stops");
    if (m_deviceMgr)
        m_deviceMgr->playSpeakerTest(getAudioTestFile(), m_testSoundPlaying);
}

// The verdict must be stored before the jump: the camera's answer jumps to step 4, and the report
// built there reads it at once.
void DeviceDetectingWidget::answer(
    DeviceTestVerdicts::Kind kind, bool ok, DEVICEDETECTIN_TYPE step, const char* action)
{
    m_verdicts.setAnswer(kind, ok);
    jumpCurrentChoose(step, ok);
    ActionLog::instance()->ClickInfo(
        QLatin1String(action), ok ? QStringLiteral("{result:1}") : QStringLiteral("{result:0}"));
}

void DeviceDetectingWidget::on_pushButtonPlayerOn_clicked()
{
    answer(DeviceTestVerdicts::Speaker, true, 2, "click_test_device_player");
}

void DeviceDetectingWidget::on_pushButtonPlayerOff_clicked()
{
    answer(DeviceTestVerdicts::Speaker, false, 2, "click_test_device_player");
}

// The chooser-only page records no verdict and no action; step 2 ignores the result, so both of
// its buttons do the same.
void DeviceDetectingWidget::on_pushButtonPlayerOn_xp_clicked()
{
    jumpCurrentChoose(2, true);
}

void DeviceDetectingWidget::on_pushButtonPlayerOff_xp_clicked()
{
    jumpCurrentChoose(2, false);
}

void DeviceDetectingWidget::on_pushButtonSpeakerOn_clicked()
{
    answer(DeviceTestVerdicts::Microphone, true, 3, "click_test_device_microphone");
}

void DeviceDetectingWidget::on_pushButtonSpeakerOff_clicked()
{
    answer(DeviceTestVerdicts::Microphone, false, 3, "click_test_device_microphone");
}

void DeviceDetectingWidget::on_pushButtonVideoOn_clicked()
{
    answer(DeviceTestVerdicts::Camera, true, 4, "click_test_device_camera");
}

void DeviceDetectingWidget::on_pushButtonVideoOff_clicked()
{
    answer(DeviceTestVerdicts::Camera, false, 4, "click_test_device_camera");
}

void DeviceDetectingWidget::on_pushButtonFinish_clicked()
{
    jumpCurrentChoose(5, true);
}

void DeviceDetectingWidget::on_pushButtonRestart_clicked()
{
    jumpCurrentChoose(5, false);
}

void DeviceDetectingWidget::on_pushButtonClosed_clicked()
{
    closeDetecting();
}

void DeviceDetectingWidget::on_pushButtonClose_clicked()
{
    closeDetecting();
}

void DeviceDetectingWidget::finishRun()
{
    emit signal_close();
    if (m_deviceMgr) {
        m_deviceMgr->setMicrophoneTest(false);
        m_deviceMgr->playSpeakerTest(QString(), true);
        // From here on the device slots return early, so a late index or device change cannot
        // select a device or restart a test, and a second call does not stop the tests again.
        m_deviceMgr = nullptr;
    }
}

void DeviceDetectingWidget::closeDetecting()
{
    qInfo("device test wizard: closeDetecting");
    // close() calls closeEvent() at once; the flag keeps that from running finishRun() again and
    // sending signal_close twice.
    m_closeRoutine = true;
    finishRun();
    close();
    // The object still exists here, since WA_DeleteOnClose deletes it later through the event
    // loop.
    m_closeRoutine = false;
}

// With the flag unset the close came from outside closeDetecting(), so the run is ended here,
// before the base class handles the event.
void DeviceDetectingWidget::closeEvent(QCloseEvent* event)
{
    if (!m_closeRoutine)
        finishRun();
    BaseMainWidget::closeEvent(event);
}
