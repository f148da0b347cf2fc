#pragma once

#include "mgr/message/payloadcodec.h"

#include <QJsonArray>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QVector>

// Payloads of the device and system messages (601 to 606). Every one but the answer 604 names its
// addressee in `uid`; a receiver acts only on its own uid.

// Device class codes of DeviceInfo::deviceType and SwitchDevice::deviceType.
enum DeviceClass
{
    DeviceClass_Speaker = 1,
    DeviceClass_Microphone = 2,
    DeviceClass_Camera = 3,
};

// 601: a notice; level 1 a message box, 2 a short notice, anything else nothing.
struct SendSysMsg
{
    QString classid;
    QString uid;
    int level = 0;
    QString content;

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("classid", self.classid);
        visit("uid", self.uid);
        visit("level", self.level);
        visit("content", self.content);
    }
};

// 602: type 2 re-enter the classroom, 3 restart the program.
struct RefreshApp
{
    QString classid;
    int type = 0;
    QString uid;
    QString alertMsg;

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("classid", self.classid);
        visit("type", self.type);
        visit("uid", self.uid);
        visit("alertMsg", self.alertMsg);
    }
};

// 603: the sender asks the student `uid` for its devices.
struct RequestDeivceInfo
{
    QString classid;
    QString uid;

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("classid", self.classid);
        visit("uid", self.uid);
    }
};

// One device of an answer.
struct DeviceInfo
{
    QString deviceId;
    QString deviceName;
    int deviceType = 0;

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("deviceId", self.deviceId);
        visit("deviceName", self.deviceName);
        visit("deviceType", self.deviceType);
    }
};

// 604: the answer to a 603; `uid` names the asker.
struct ResponseDeviceInfo
{
    QString classid;
    QString uid;
    QString curSpeakerId;
    QString curMicrophoneId;
    QString curCameraId;
    QVector<DeviceInfo> speackers;
    QVector<DeviceInfo> microphones;
    QVector<DeviceInfo> cameras;

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("classid", self.classid);
        visit("uid", self.uid);
        visit("curSpeakerId", self.curSpeakerId);
        visit("curMicrophoneId", self.curMicrophoneId);
        visit("curCameraId", self.curCameraId);
        visit("speackers", self.speackers);
        visit("microphones", self.microphones);
        visit("cameras", self.cameras);
    }
};

// 605: select the device named `deviceName` of class `deviceType`.
struct SwitchDevice
{
    QString uid;
    QString classid;
    int deviceType = 0;
    QString deviceId;
    QString deviceName;
    QString alertMsg;

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("uid", self.uid);
        visit("classid", self.classid);
        visit("deviceType", self.deviceType);
        visit("deviceId", self.deviceId);
        visit("deviceName", self.deviceName);
        visit("alertMsg", self.alertMsg);
    }
};

// 606: a video profile code of the live engine, handed to it unchanged.
struct SetVideoProfileMsg
{
    QString classid;
    QString uid;
    int video_profile = 0;

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("classid", self.classid);
        visit("uid", self.uid);
        visit("video_profile", self.video_profile);
    }
};

PAYLOAD_CODEC_DECLARE(SendSysMsg)
PAYLOAD_CODEC_DECLARE(RefreshApp)
PAYLOAD_CODEC_DECLARE(RequestDeivceInfo)
PAYLOAD_CODEC_DECLARE(DeviceInfo)
PAYLOAD_CODEC_DECLARE(ResponseDeviceInfo)
PAYLOAD_CODEC_DECLARE(SwitchDevice)
PAYLOAD_CODEC_DECLARE(SetVideoProfileMsg)

// The compact text of an answer alone, without envelope, for the log line after sending it.
QString toJsonString(const ResponseDeviceInfo& data);

namespace JsonUtil {
QJsonArray deviceListToJson(const QVector<DeviceInfo>& list);
// Absent value: untouched; otherwise replaced by one fresh record per array element.
void deviceListFromJson(const QJsonValue& value, QVector<DeviceInfo>& out);
} // namespace JsonUtil

namespace DeviceInfoList {
// One DeviceInfo of class `deviceType` per device record {name, id} of the live engine's device
// list, in list order.
QVector<DeviceInfo> fromNameIdRecords(const QVector<QPair<QString, QString>>& records, int deviceType);
} // namespace DeviceInfoList

Q_DECLARE_METATYPE(SendSysMsg)
Q_DECLARE_METATYPE(RefreshApp)
Q_DECLARE_METATYPE(RequestDeivceInfo)
Q_DECLARE_METATYPE(DeviceInfo)
Q_DECLARE_METATYPE(ResponseDeviceInfo)
Q_DECLARE_METATYPE(SwitchDevice)
Q_DECLARE_METATYPE(SetVideoProfileMsg)
