// The receive pipeline of the message layer. One input is one text that arrives, as a member's
// message would, on every transport the layer listens to: the signalling channel, a signalling
// peer message, the MQTT broker (through the MQTT SDK's own look at the header) and the live data
// stream. The first copy is filtered, read and dispatched as its typed signal; the later copies
// are dropped as repeats, as the three copies of a real message are.
#include "biz/im/mqtt/mqttimsdk.h"
#include "fuzzsupport.h"
#include "live/kxany.h"
#include "live/zoliveutils.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "utility/userlist.h"

#include <QVariantMap>

namespace {
const QString kClassId = QStringLiteral("7001");
const QString kOwnUid = QStringLiteral("1001");
const QString kTeacherUid = QStringLiteral("2002");
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::ensureApplication();
    // The MQTT client is made but never connects; should it ever try, only loopback is named.
    qputenv("NORVALE_IM_MQTT_HOST", "127.0.0.1");
    qputenv("NORVALE_IM_MQTT_PORT", "1");

    StudentLoginDataEntity login;
    login.id = kOwnUid;
    Singleton<StudentCurrentUser>::instance()->setLoginData(login);
    UserList* members = UserList::instance();
    members->setClassId(kClassId);
    UserInfo teacher;
    teacher.uid = kTeacherUid;
    teacher.userType = 2;
    UserInfo self;
    self.uid = kOwnUid;
    self.userType = 1;
    members->addUserInfo(teacher);
    members->setTeacherIdx(0);
    members->addUserInfo(self);
    members->setCurUserIdx(1);

    MqttImSdk* mqtt = Singleton<MqttImSdk>::instance();
    mqtt->init(kOwnUid);
    // The process's own message layer only builds the MQTT SDK's presence answers here; each input
    // gets a fresh layer of its own, so no uuid remembered from an earlier input drops it.
    SendAndReceiveMsg* shared = Singleton<SendAndReceiveMsg>::instance();
    QObject::disconnect(mqtt, nullptr, shared, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = FuzzSupport::text(data, size);
    SendAndReceiveMsg layer;
    layer.slot_onMessageChannelReceive(kClassId, kTeacherUid, text);
    layer.slot_onMessagePeerReceive(kTeacherUid, text);
    emit Singleton<MqttImSdk>::instance()->signalMessageArrived(text);
    QVariantMap event;
    event.insert(QStringLiteral("message"), text);
    layer.onZoLiveMessage(QLatin1String(ZoLiveEvent::StreamMessage), KxAny(event));
    return 0;
}
