/*
 * Defines the codecs of the whiteboard payloads and converts a DrawObjectDetail to and from the
 * JSON that DrawUnitData carries as nested text in objectdetail.
 */
#include "mgr/message/whiteboardmsg.h"

PAYLOAD_CODEC_DEFINE(DrawObjectElement)
PAYLOAD_CODEC_DEFINE(DrawObjectDetail)
PAYLOAD_CODEC_DEFINE(DrawUnitData)
PAYLOAD_CODEC_DEFINE(TurnToPageData)
PAYLOAD_CODEC_DEFINE(ErasureData)
PAYLOAD_CODEC_DEFINE(WBTextData)
PAYLOAD_CODEC_DEFINE(UnDrawData)
PAYLOAD_CODEC_DEFINE(CountDownData)

void DrawObjectDetail::readJson(const QJsonObject& object)
{
    fromJsonValue(object, *this);
}

QString toJsonString(const DrawObjectDetail& detail)
{
    return compactJsonText(toJsonValue(detail));
}
