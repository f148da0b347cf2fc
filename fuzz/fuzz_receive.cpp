// The receive pipeline of the message layer. One input is one text that arrives, as a member's
// message would, on every transport the layer listens to: the signalling channel, a signalling
// peer message, the MQTT broker (read once on the client library's thread, then the MQTT SDK's
// own look at the header) and the live data stream. The first copy is filtered, read and
// dispatched as its typed signal; the later copies are dropped as repeats, as the three copies of a
// real message are. The MQTT client only peeks at a text too large to parse, for a log line: that
// reader gets the input at the start and at the end of a large text.
#include "biz/im/imtext.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "fuzzsupport.h"
#include "live/kxany.h"
#include "live/zoliveutils.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "utility/userlist.h"

#include <QVariantMap>
#include <cstring>
#include <memory>

namespace {
const QString kClassId = QStringLiteral("7001");
const QString kOwnUid = QStringLiteral("1001");
const QString kTeacherUid = QStringLiteral("2002");
// Blanks before the input make a text whose end lies beyond the first window the peek reads.
constexpr size_t kLargeText = 8192;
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

    Singleton<MqttImSdk>::instance()->init(kOwnUid);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const char*>(data);
    const QString text = FuzzSupport::text(data, size);
    // A fresh layer for each input: no uuid remembered from an earlier input drops this one.
    SendAndReceiveMsg layer;
    layer.slot_onMessageChannelReceive(kClassId, kTeacherUid, text);
    layer.slot_onMessagePeerReceive(kTeacherUid, text);

    (void)ImText::peekString(bytes, qsizetype(size), "sender");
    // An exact heap block, so that a read past its end is caught.
    const std::unique_ptr<char[]> large(new char[kLargeText + size]);
    std::memset(large.get(), ' ', kLargeText);
    if (size)
        std::memcpy(large.get() + kLargeText, bytes, size);
    (void)ImText::peekString(large.get(), qsizetype(kLargeText + size), "sender");
    emit Singleton<MqttImSdk>::instance()->signalMessageArrived(
        ReceivedEnvelope::read(QByteArray::fromRawData(bytes, int(size))));
    QVariantMap event;
    event.insert(QStringLiteral("message"), text);
    layer.onZoLiveMessage(QLatin1String(ZoLiveEvent::StreamMessage), KxAny(event));
    return 0;
}
