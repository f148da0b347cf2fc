/*
 * Turns the device and system payloads into JSON and back. The text form of an answer goes through
 * its toJsonValue codec, while the two list helpers pass whole device lists to PayloadCodec.
 */
#include "mgr/message/devicemsg.h"

#include "mgr/message/messageentity.h"

PAYLOAD_CODEC_DEFINE(SendSysMsg)
PAYLOAD_CODEC_DEFINE(RefreshApp)
PAYLOAD_CODEC_DEFINE(RequestDeivceInfo)
PAYLOAD_CODEC_DEFINE(DeviceInfo)
PAYLOAD_CODEC_DEFINE(ResponseDeviceInfo)
PAYLOAD_CODEC_DEFINE(SwitchDevice)
PAYLOAD_CODEC_DEFINE(SetVideoProfileMsg)

QString toJsonString(const ResponseDeviceInfo& data)
{
    return compactJsonText(toJsonValue(data));
}

namespace JsonUtil {

QJsonArray deviceListToJson(const QVector<DeviceInfo>& list)
{
    return PayloadCodec::writeList(list);
}

void deviceListFromJson(const QJsonValue& value, QVector<DeviceInfo>& out)
{
    PayloadCodec::readList(value, out);
}

} // namespace JsonUtil

namespace DeviceInfoList {

// Both halves of a record are QString, so a swapped pair would still compile. {"Mic A", "id7"}
// with deviceType 2 gives deviceName "Mic A", deviceId "id7" and deviceType 2.
QVector<DeviceInfo> fromNameIdRecords(const QVector<QPair<QString, QString>>& records, int deviceType)
{
    QVector<DeviceInfo> devices;
    devices.reserve(records.size());
    for (const QPair<QString, QString>& record : records) {
        DeviceInfo device;
        device.deviceName = record.first;
        device.deviceId = record.second;
        device.deviceType = deviceType;
        devices.append(device);
    }
    return devices;
}

} // namespace DeviceInfoList
