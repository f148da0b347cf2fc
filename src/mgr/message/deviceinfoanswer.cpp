/*
 * Answers a request for this client's audio and video devices. answer() checks that the request is
 * meant for this user and that its sender may ask, then collects the lists from ZoDeviceMgr, lets
 * build() assemble the payload and sends it back to the sender.
 */
#include "mgr/message/deviceinfoanswer.h"

#include "biz/im/imtext.h"
#include "mgr/globalcurrentuser.h"
#include "mgr/message/memberordercheck.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "mgr/zodevicemgr.h"

#include <QtDebug>

ResponseDeviceInfo DeviceInfoAnswer::build(const QString& classId, const QString& askerUid,
    const ZoLiveDeviceList& speakers, const ZoLiveDeviceList& microphones, const ZoLiveDeviceList& cameras)
{
    ResponseDeviceInfo response;
    response.classid = classId;
    // This uid names the asker, not the owner of the devices; the owner goes out as the sender
    // argument of sendMsg().
    response.uid = askerUid;
    response.curSpeakerId = speakers.selectedId;
    response.curMicrophoneId = microphones.selectedId;
    response.curCameraId = cameras.selectedId;
    response.speackers = DeviceInfoList::fromNameIdRecords(speakers.devices, DeviceClass_Speaker);
    response.microphones = DeviceInfoList::fromNameIdRecords(microphones.devices, DeviceClass_Microphone);
    response.cameras = DeviceInfoList::fromNameIdRecords(cameras.devices, DeviceClass_Camera);
    return response;
}

bool DeviceInfoAnswer::answer(const ImMsgInfo& info, const RequestDeivceInfo& request, const QString& classId)
{
    const QString ownUid = Singleton<GlobalCurrentUser>::instance()->getUserId();
    // The empty test comes first because without a user id, a request with an empty uid would
    // match.
    if (ownUid.isEmpty() || request.uid != ownUid)
        return false;
    // Checked after the addressee, so requests meant for other members are dropped without a
    // warning.
    if (!MemberOrderCheck::isFromServerOrTeacher(info)) {
        qWarning().noquote() << "<switchDevice> device request refused: the sender is neither the server nor "
                                "the lesson's teacher, sender:"
                             << ImText::cut(info.uid);
        return false;
    }
    qInfo("<switchDevice> start slot_receiveRequestDeivceInfo");
    ZoDeviceMgr* devices = ZoDeviceMgr::instance();
    const ResponseDeviceInfo response
        = build(classId, info.uid, devices->speakerList(), devices->microphoneList(), devices->cameraList());
    qInfo("<switchDevice> before send msg");
    Singleton<SendAndReceiveMsg>::instance()->sendMsg(
        response, IMMsgType::ResponseDeviceInfo, ownUid, info.uid);
    qInfo().noquote() << QStringLiteral("<switchDevice> have sent msg to %1, strJson:%2")
                             .arg(ImText::cut(info.uid), ImText::cut(toJsonString(response)));
    qInfo("<switchDevice> end slot_receiveRequestDeivceInfo");
    // True means that the answer was handed to sendMsg(), not that it arrived.
    return true;
}
