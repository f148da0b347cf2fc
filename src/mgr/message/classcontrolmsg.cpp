/*
 * Instantiates the JSON codecs of the class-control payloads and holds the code that fills or
 * describes two of them. The presence payload is built from build settings and a capability flag,
 * the video payload from the lesson and its material; the toString() methods only serve readable
 * output.
 */
#include "mgr/message/classcontrolmsg.h"

#include "role/buildrole.h"
#include "utility/constants.h"

PAYLOAD_CODEC_DEFINE(ProtocolEnterOrLeaveClass)
PAYLOAD_CODEC_DEFINE(ClassModelControl)
PAYLOAD_CODEC_DEFINE(SharingDesktop)
PAYLOAD_CODEC_DEFINE(FunctionControl)
PAYLOAD_CODEC_DEFINE(EncourageMessage)
PAYLOAD_CODEC_DEFINE(HighlightPerson)
PAYLOAD_CODEC_DEFINE(PrizeModelAwardControl)
PAYLOAD_CODEC_DEFINE(ProtocolVideoControl)

ProtocolEnterOrLeaveClass ProtocolEnterOrLeaveClass::forThisClient(const QString& classId, int capabilityFlag)
{
    ProtocolEnterOrLeaveClass payload;
    payload.classid = classId;
    payload.source = isStudentApp() == 1 ? QStringLiteral("15") : QStringLiteral("16");
    payload.clientVersion = QStringLiteral(APP_VERSION);
    // Any flag other than 1, such as 2 or -1, is sent as 0, so receivers see just two values.
    payload.video_local_play_capability = capabilityFlag == 1 ? 1 : 0;
    return payload;
}

QString ProtocolEnterOrLeaveClass::toString() const
{
    return QStringLiteral("classid:%1,source:%2, clientVersion:%3, video_local_play_capability:%4")
        .arg(classid, source, clientVersion, QString::number(video_local_play_capability));
}

// Takes a plain int because `type` may hold a number outside Step; such a value gives "unknown".
QString ProtocolVideoControl::stepName(int type)
{
    switch (type) {
    case VIDEO_PLAY:
        return QStringLiteral("VIDEO_PLAY");
    case VIDEO_PAUSE:
        return QStringLiteral("VIDEO_PAUSE");
    case VIDEO_RESUME:
        return QStringLiteral("VIDEO_RESUME");
    case VIDEO_FINISHED:
        return QStringLiteral("VIDEO_FINISHED");
    case VIDEO_INIT:
        return QStringLiteral("VIDEO_INIT");
    case VIDEO_STUDENT_READY:
        return QStringLiteral("VIDEO_STUDENT_READY");
    default:
        return QStringLiteral("unknown");
    }
}

ProtocolVideoControl ProtocolVideoControl::about(
    int type, const ClassInfoEntity& lesson, const VideoMaterial& material)
{
    ProtocolVideoControl protocol;
    protocol.type = type;
    protocol.classid = lesson.class_id;
    // The material id comes from the lesson, while the video's own id and addresses come from
    // `material`.
    protocol.mid = lesson.material.mid;
    protocol.videoid = material.id;
    protocol.video = material.video;
    protocol.voice = material.voice;
    protocol.name = material.name;
    return protocol;
}

QString ProtocolVideoControl::toString() const
{
    // All markers are filled in one arg() call; in chained calls a "%2" inside a URL would be
    // replaced by a later value.
    return QStringLiteral(
        "video_protocol:type:%1, classId:%2, mid:%3, videoid:%4, video:%5, voice:%6, name:%7")
        .arg(stepName(type), classid, mid, videoid, video, voice, name);
}
