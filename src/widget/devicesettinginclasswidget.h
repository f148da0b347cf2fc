#pragma once

#include "mgr/message/devicemsg.h"
#include "mgr/message/messageentity.h"
#include "utility/widget/basemainwidget.h"

namespace Ui {
class DeviceSettingInClassWidget;
}
class QComboBox;
class RemoteDeviceSwitch;
class ZoDeviceMgr;
struct ZoLiveDeviceList;

// The in-class device window: the speakers, microphones and cameras that the device manager knows,
// one drop-down each; a choice goes to the device manager, which stores and applies it. Refilling
// the boxes (on every show and device change) never chooses a device. The window also carries out
// the teacher's remote switch of the signed-in user's device, five seconds after the message, even
// while it has never been shown.
class DeviceSettingInClassWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit DeviceSettingInClassWidget(QWidget* parent = nullptr);
    ~DeviceSettingInClassWidget() override;

    void setPlayoutDeviceBox();
    void setRecordingDeviceBox();
    void setVideoDeviceBox();
    // The three refills: player, camera, microphone.
    void updateDeviceBoxes();

    // The remote switch's rule and its waits.
    RemoteDeviceSwitch* remoteSwitch() const { return m_remoteSwitch; }
    QComboBox* playerBox() const;
    QComboBox* microphoneBox() const;
    QComboBox* cameraBox() const;
    // The words under the boxes naming the kinds of device none was found of (empty when none is
    // missing).
    QString noDeviceText() const;

public slots:
    void slot_AiBoxPlayerCurrentIndexChanged(int index);
    // The microphone box's choice (the name is the old one of the box).
    void slot_AiBoxSpeakerCurrentIndexChanged(int index);
    void slot_AiBoxVideoCurrentIndexChanged(int index);
    void on_closePushButton_clicked();
    void slot_receiveSwitchDevice(ImMsgInfo info, SwitchDevice deviceInfo);
    void slot_switchDevice();

protected:
    void showEvent(QShowEvent* event) override;

private:
    using ChoiceSlot = void (DeviceSettingInClassWidget::*)(int);
    void fillBox(QComboBox* box, ChoiceSlot slot, const ZoLiveDeviceList& list, const char* logName);
    // The record at index of the list of kind, or false (with the log line of an empty list).
    bool choice(
        const ZoLiveDeviceList& list, int index, const char* emptyLog, QString& name, QString& id) const;

    Ui::DeviceSettingInClassWidget* ui;
    ZoDeviceMgr* m_deviceMgr;
    RemoteDeviceSwitch* m_remoteSwitch;
};
