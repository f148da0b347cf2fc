// The payload readers of the message layer. One input is one envelope text, read as the envelope
// of every payload type. What a reader made of it must survive its own writer: writing the record,
// reading that back and writing again gives the same JSON, for the payload and for the whole
// envelope.
#include "fuzzsupport.h"
#include "mgr/message/chatmsg.h"
#include "mgr/message/classcontrolmsg.h"
#include "mgr/message/devicemsg.h"
#include "mgr/message/messageentity.h"
#include "mgr/message/whiteboardmsg.h"
#include "utility/jsonutil.h"

#include <QJsonDocument>

namespace {

QString jsonText(const QJsonValue& value)
{
    QJsonArray wrapper;
    wrapper.append(value);
    return QString::fromUtf8(QJsonDocument(wrapper).toJson(QJsonDocument::Compact));
}

template <typename T> void readAs(const QString& text)
{
    MessageEntity<T> message;
    if (!fromJson(text, message))
        return;

    const QJsonValue written = toJsonValue(message.data);
    T again {};
    fromJsonValue(written, again);
    FuzzSupport::check(toJsonValue(again) == written, "payload written, read and written again differs",
        jsonText(written) + QLatin1Char('\n') + jsonText(toJsonValue(again)));

    const QString envelope = toJsonString(message);
    MessageEntity<T> reread;
    FuzzSupport::check(fromJson(envelope, reread), "a written envelope does not parse", envelope);
    FuzzSupport::check(toJsonString(reread) == envelope, "envelope written, read and written again differs",
        envelope + QLatin1Char('\n') + toJsonString(reread));
}

template <typename... T> void readAsEach(const QString& text)
{
    (readAs<T>(text), ...);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = FuzzSupport::text(data, size);
    readAsEach<EmptyData, TextMessage, ImageMessage, HelpdeskTeacherEntiry, ProtocolEnterOrLeaveClass,
        SwitchClass, ClassModelControl, SharingDesktop, FunctionControl, EncourageMessage, HighlightPerson,
        PrizeModelAwardControl, ProtocolVideoControl, SendSysMsg, RefreshApp, RequestDeivceInfo,
        ResponseDeviceInfo, SwitchDevice, SetVideoProfileMsg, DrawUnitData, TurnToPageData, ErasureData,
        WBTextData, UnDrawData, CountDownData>(text);

    // The texts the receivers log.
    MessageEntity<ProtocolEnterOrLeaveClass> enter;
    if (fromJson(text, enter))
        (void)enter.data.toString();
    MessageEntity<ProtocolVideoControl> video;
    if (fromJson(text, video))
        (void)(video.data.toString() + ProtocolVideoControl::stepName(video.data.type));
    // A stroke's detail travels as a JSON text inside the draw message.
    MessageEntity<DrawUnitData> draw;
    if (fromJson(text, draw)) {
        DrawObjectDetail detail;
        fromJson(draw.data.objectdetail, detail);
    }
    return 0;
}
