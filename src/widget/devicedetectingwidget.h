#pragma once

#include "session/devicetestverdicts.h"
#include "utility/widget/basemainwidget.h"

#include <QPointer>
#include <QString>

namespace Ui {
class DeviceDetectingWidget;
}
class KxAny;
class QComboBox;
class QLabel;
class promptMessageWidget;
class ZoCpuVideoRender;
class ZoDeviceMgr;
struct ZoLiveDeviceList;

// Step codes of the wizard's transitions (jumpCurrentChoose): 0 start, 2 speaker answered,
// 3 microphone answered, 4 camera answered, 5 report answered. 1 is not used.
using DEVICEDETECTIN_TYPE = int;

// The device test wizard: the user picks and checks the speaker (a looping test sound), the
// microphone (its live level) and the camera (a preview), one step after another, answers yes or no
// for each, and sees a report. A choice goes to the device manager at once, which stores and applies
// it; the answers serve the report and the action log only. The live tests run on the engine and are
// stopped when the wizard closes. A kind without any device says so on its step and in the report,
// and the step can still be answered, so the wizard can always be finished or closed.
//
// Only one wizard exists at a time: open it with showOnly(), which raises the open one instead of
// making a second.
class DeviceDetectingWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    // Opens the wizard application-modal (or raises the one already open) and waits in a local event
    // loop until it has closed; the wizard is then gone or going. The lobby's first run and the
    // settings dialog's device test both come through here.
    static void showOnly();
    // The open wizard, or null.
    static DeviceDetectingWidget* openWizard();

    DeviceDetectingWidget();
    ~DeviceDetectingWidget() override;

    // The path of the test sound beside the program, by build role.
    static QString getAudioTestFile();

    void jumpCurrentChoose(const DEVICEDETECTIN_TYPE& step, const bool& result);
    void prepareCurrentChoose(DEVICEDETECTIN_TYPE step);
    void refreshDeviceBox(int kind);
    void setPlayoutDeviceBox(const ZoLiveDeviceList& list);
    void setPlayoutDeviceBox_XP(const ZoLiveDeviceList& list);
    void setRecordingDeviceBox(const ZoLiveDeviceList& list);
    void setVideoDeviceBox(const ZoLiveDeviceList& list);
    void setStepTitleStyle(QLabel* current, QLabel* previous);
    void showTestReport();
    // The close routine: tells the caller, stops the microphone test and the test sound, closes.
    void closeDetecting();

    const DeviceTestVerdicts& verdicts() const { return m_verdicts; }
    bool isTestSoundPlaying() const { return m_testSoundPlaying; }
    ZoCpuVideoRender* videoRender() const { return m_videoRender; }

    // Live events.
    void onLiveInit(const QString& type, const KxAny& data);
    void onLiveVolumeChange(const QString& type, const KxAny& data);

signals:
    // The wizard is finished; emitted before the window closes, however it closes.
    void signal_close();

public slots:
    void onDeviceUpdate();
    void on_pushButtonStart_clicked();
    void on_pushButtonPlayStart_clicked();
    void on_pushButtonPlayerOn_clicked();
    void on_pushButtonPlayerOff_clicked();
    void on_pushButtonPlayerOn_xp_clicked();
    void on_pushButtonPlayerOff_xp_clicked();
    void on_pushButtonSpeakerOn_clicked();
    void on_pushButtonSpeakerOff_clicked();
    void on_pushButtonVideoOn_clicked();
    void on_pushButtonVideoOff_clicked();
    void on_pushButtonFinish_clicked();
    void on_pushButtonRestart_clicked();
    void on_pushButtonClosed_clicked();
    void on_pushButtonClose_clicked();
    void slot_AiBoxPlayerCurrentIndexChanged(int index);
    void slot_AiBoxSpeakerCurrentIndexChanged(int index);
    void slot_AiBoxVideoCurrentIndexChanged(int index);

protected:
    // A close asked for by the window system ends the run as the close routine does.
    void closeEvent(QCloseEvent* event) override;

private:
    using ChoiceSlot = void (DeviceDetectingWidget::*)(int);
    // Fills box from list and selects the entry named like the list's selected device (else the
    // first); with apply, that choice is applied once through slot.
    void fillBox(
        QComboBox* box, ChoiceSlot slot, const ZoLiveDeviceList& list, const char* logName, bool apply);
    // Empties box without choosing anything.
    void clearBox(QComboBox* box, ChoiceSlot slot);
    // Shows the chooser of a kind, or in its place the sentence that no such device was found.
    void showDeviceFound(DeviceTestVerdicts::Kind kind, bool found);
    void answer(DeviceTestVerdicts::Kind kind, bool ok, DEVICEDETECTIN_TYPE step, const char* action);
    void setMicrophoneTest(bool on);
    void setCameraPreview(bool on);
    // Tells the caller and stops the tests that the close routine stops.
    void finishRun();
    // True where the system cannot play the test sound and the speaker step only chooses.
    static bool speakerStepWithoutSound();

    static QPointer<DeviceDetectingWidget> s_openWizard;

    Ui::DeviceDetectingWidget* ui;
    ZoDeviceMgr* m_deviceMgr;
    ZoCpuVideoRender* m_videoRender = nullptr;
    bool m_testSoundPlaying = false;
    DeviceTestVerdicts m_verdicts;
    int m_currentDeviceKind = 0;
    QPointer<promptMessageWidget> m_notice; // the step's "no device" notice while it shows
    bool m_waitingForEngine = false;
    bool m_closeRoutine = false;
};
