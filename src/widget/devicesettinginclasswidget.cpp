/*
 * Keeps three device choosers in a tooltip-style panel and applies a choice at once through
 * ZoDeviceMgr. The boxes are refilled each time the panel is shown or the manager reports a
 * change, and a refill only displays the selected device without choosing one. A remote request
 * passes through m_remoteSwitch and comes back to slot_switchDevice(), which moves a box's index;
 * from there it takes the same path as a user's choice.
 */
#include "widget/devicesettinginclasswidget.h"

#include "biz/im/imtext.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "mgr/zodevicemgr.h"
#include "session/remotedeviceswitch.h"
#include "ui_devicesettinginclasswidget.h"
#include "utility/translatelanguage.h"

#include <QStyledItemDelegate>
#include <QtDebug>

DeviceSettingInClassWidget::DeviceSettingInClassWidget(QWidget* parent)
    : BaseMainWidget(parent)
    , ui(new Ui::DeviceSettingInClassWidget)
    , m_deviceMgr(ZoDeviceMgr::instance())
    , m_remoteSwitch(new RemoteDeviceSwitch(this))
{
    setResizable(false);
    ui->setupUi(this);
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    // Popup rows of the style sheet's height need a styled delegate.
    for (QComboBox* box : {ui->AiBoxPlayer, ui->AiBoxMicro, ui->AiBoxCamera})
        box->setItemDelegate(new QStyledItemDelegate(box));
    // Only the boxes are filled here; the no-device label is left to updateDeviceBoxes(), which
    // runs when the panel is shown.
    setPlayoutDeviceBox();
    setVideoDeviceBox();
    setRecordingDeviceBox();
    connect(Singleton<SendAndReceiveMsg>::instance(), &SendAndReceiveMsg::signal_receiveSwitchDevice, this,
        &DeviceSettingInClassWidget::slot_receiveSwitchDevice);
    connect(m_deviceMgr, &ZoDeviceMgr::onDeviceUpdate, this, &DeviceSettingInClassWidget::updateDeviceBoxes);
    connect(m_remoteSwitch, &RemoteDeviceSwitch::signal_switchDevice, this,
        &DeviceSettingInClassWidget::slot_switchDevice);
}

DeviceSettingInClassWidget::~DeviceSettingInClassWidget()
{
    // Cut before ui is freed: updateDeviceBoxes() uses ui, and QObject's own clean-up of
    // connections comes only after this destructor.
    disconnect(
        m_deviceMgr, &ZoDeviceMgr::onDeviceUpdate, this, &DeviceSettingInClassWidget::updateDeviceBoxes);
    delete ui;
}

QComboBox* DeviceSettingInClassWidget::playerBox() const
{
    return ui->AiBoxPlayer;
}

QComboBox* DeviceSettingInClassWidget::microphoneBox() const
{
    return ui->AiBoxMicro;
}

QComboBox* DeviceSettingInClassWidget::cameraBox() const
{
    return ui->AiBoxCamera;
}

// Rows keep the order of list.devices, which choice() relies on. With names A, B, C and selected
// name B the box shows row 1; an unknown name shows row 0, and an empty list leaves the box
// without a current row.
void DeviceSettingInClassWidget::fillBox(
    QComboBox* box, ChoiceSlot slot, const ZoLiveDeviceList& list, const char* logName)
{
    // Refilling moves the box's index; that must not choose a device.
    disconnect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, slot);
    box->clear();
    for (const auto& record : list.devices) {
        qInfo().noquote() << QLatin1String(logName) << record.first;
        box->addItem(record.first);
    }
    const int current = box->findText(list.selectedName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    box->setCurrentIndex(current >= 0 ? current : 0);
    // Joined again after the index is set, so that only later changes reach the slot.
    connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, slot);
}

void DeviceSettingInClassWidget::setPlayoutDeviceBox()
{
    fillBox(ui->AiBoxPlayer, &DeviceSettingInClassWidget::slot_AiBoxPlayerCurrentIndexChanged,
        m_deviceMgr->speakerList(), "names:");
}

void DeviceSettingInClassWidget::setRecordingDeviceBox()
{
    fillBox(ui->AiBoxMicro, &DeviceSettingInClassWidget::slot_AiBoxSpeakerCurrentIndexChanged,
        m_deviceMgr->microphoneList(), "setRecordingDeviceBox names:");
}

void DeviceSettingInClassWidget::setVideoDeviceBox()
{
    fillBox(ui->AiBoxCamera, &DeviceSettingInClassWidget::slot_AiBoxVideoCurrentIndexChanged,
        m_deviceMgr->cameraList(), "names:");
}

// The refill has to come first, because the texts are decided by the box counts. With no speaker
// and no camera the label gets two lines; with nothing missing it is hidden.
void DeviceSettingInClassWidget::updateDeviceBoxes()
{
    setPlayoutDeviceBox();
    setVideoDeviceBox();
    setRecordingDeviceBox();
    // An empty box says why below the boxes.
    QStringList missing;
    const Translatelanguage* texts = Translatelanguage::instance();
    if (ui->AiBoxPlayer->count() == 0)
        missing.append(texts->getText(QStringLiteral("notanyspeakerdevices")));
    if (ui->AiBoxMicro->count() == 0)
        missing.append(texts->getText(QStringLiteral("notanymicrophonedevices")));
    if (ui->AiBoxCamera->count() == 0)
        missing.append(texts->getText(QStringLiteral("notpluggedcameradevice")));
    ui->labelNoDevice->setText(missing.join(QLatin1Char('\n')));
    ui->labelNoDevice->setVisible(!missing.isEmpty());
}

QString DeviceSettingInClassWidget::noDeviceText() const
{
    // isHidden() tells whether the label itself was hidden; isVisible() would be false also while
    // the panel is closed.
    return ui->labelNoDevice->isHidden() ? QString() : ui->labelNoDevice->text();
}

// On false, name and id are left untouched and the caller must not select. An index of -1 or one
// equal to the size is refused, so at() stays in range.
bool DeviceSettingInClassWidget::choice(
    const ZoLiveDeviceList& list, int index, const char* emptyLog, QString& name, QString& id) const
{
    if (list.devices.isEmpty()) {
        qInfo("%s", emptyLog);
        return false;
    }
    if (index < 0 || index >= list.devices.size()) {
        // The box and the list are refilled together; only a change of the list in between can get
        // here, and the next refill follows it.
        qWarning("device choice %d outside the list of %d devices; nothing chosen", index,
            int(list.devices.size()));
        return false;
    }
    name = list.devices.at(index).first;
    id = list.devices.at(index).second;
    return true;
}

// The row is looked up in the manager's list as it is now, and the device is selected by its id;
// the name only serves the log.
void DeviceSettingInClassWidget::slot_AiBoxPlayerCurrentIndexChanged(int index)
{
    QString name;
    QString id;
    if (!choice(m_deviceMgr->speakerList(), index, "device playOut list isEmpty!", name, id))
        return;
    m_deviceMgr->selectSpeaker(id);
    qDebug().noquote() << "AiBoxPlayer currentIndexChanged:" << name;
}

// Serves the microphone box, despite its name.
void DeviceSettingInClassWidget::slot_AiBoxSpeakerCurrentIndexChanged(int index)
{
    QString name;
    QString id;
    if (!choice(m_deviceMgr->microphoneList(), index, "device recording list isEmpty!", name, id))
        return;
    m_deviceMgr->selectMicrophone(id);
    qDebug().noquote() << "AiBoxSpeaker currentIndexChanged:" << name;
}

void DeviceSettingInClassWidget::slot_AiBoxVideoCurrentIndexChanged(int index)
{
    QString name;
    QString id;
    if (!choice(m_deviceMgr->cameraList(), index, "device video list isEmpty!", name, id))
        return;
    m_deviceMgr->selectCamera(id);
    qDebug().noquote() << "AiBoxVideo currentIndexChanged:" << name;
}

void DeviceSettingInClassWidget::on_closePushButton_clicked()
{
    close();
}

void DeviceSettingInClassWidget::slot_receiveSwitchDevice(ImMsgInfo info, SwitchDevice deviceInfo)
{
    // The panel does nothing with the message itself; it acts when m_remoteSwitch emits
    // signal_switchDevice.
    m_remoteSwitch->receive(info, deviceInfo);
}

void DeviceSettingInClassWidget::slot_switchDevice()
{
    // The signal carries no data, so the request is read back from m_remoteSwitch. deviceId is
    // only logged; the row is found by deviceName.
    const SwitchDevice& payload = m_remoteSwitch->lastPayload();
    qInfo().noquote() << QStringLiteral("<switchDevice> deviceType:%1, deviceId:%2, deviceName:%3")
                             .arg(payload.deviceType)
                             .arg(ImText::cut(payload.deviceId), ImText::cut(payload.deviceName));
    QComboBox* box = nullptr;
    switch (payload.deviceType) {
    case DeviceClass_Speaker:
        box = ui->AiBoxPlayer;
        break;
    case DeviceClass_Microphone:
        box = ui->AiBoxMicro;
        break;
    case DeviceClass_Camera:
        box = ui->AiBoxCamera;
        break;
    // An unknown type leaves before the box is used, so the pointer is not null below.
    default:
        return;
    }
    // An item of exactly that name that is not the current one changes the index, and the box's
    // choice path selects the device by its record's id.
    box->setCurrentText(payload.deviceName);
}

void DeviceSettingInClassWidget::showEvent(QShowEvent* event)
{
    // Runs before the base class handles the event, so the panel comes up with the current devices
    // and label.
    updateDeviceBoxes();
    BaseMainWidget::showEvent(event);
}
