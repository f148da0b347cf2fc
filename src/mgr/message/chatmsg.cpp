/*
 * Instantiates the JSON codecs of the chat and help-desk payloads, builds the picture message and
 * wraps the list codec for help-desk users.
 */
#include "mgr/message/chatmsg.h"

PAYLOAD_CODEC_DEFINE(TextMessage)
PAYLOAD_CODEC_DEFINE(ImageMessage)
PAYLOAD_CODEC_DEFINE(HelpdeskUser)
PAYLOAD_CODEC_DEFINE(HelpdeskTeacherEntiry)

ImageMessage ImageMessage::forUploadedPicture(
    const QString& nickname, const QString& classId, const QString& localPath, const QString& url)
{
    ImageMessage message;
    message.nickname = nickname;
    message.classid = classId;
    // "a/photo.png" gives ".png", but "a/photo.jpeg" gives "jpeg" without the dot.
    message.type = localPath.right(4);
    message.url = url;
    return message;
}

namespace JsonUtil {

QJsonArray helpdeskUserListToJson(const QVector<HelpdeskUser>& list)
{
    return PayloadCodec::writeList(list);
}

void helpdeskUserListFromJson(const QJsonValue& value, QVector<HelpdeskUser>& out)
{
    PayloadCodec::readList(value, out);
}

} // namespace JsonUtil
