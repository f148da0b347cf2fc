#pragma once

#include "biz/httpapi/entity/classinfoentity.h"
#include "mgr/message/messageentity.h"
#include "mgr/message/payloadcodec.h"

#include <QMetaType>
#include <QString>
#include <QStringList>

// Payloads of the presence, class-mode, teaching-control and reward messages (103, 104, 107, 401 to
// 405, 410, 501). JSON keys are the field names.

// 103 EnterClass / 104 ExitClass.
struct ProtocolEnterOrLeaveClass
{
    QString classid;
    QString source;
    QString clientVersion;
    int video_local_play_capability = 0;

    // The payload this client sends: "source" "15" in the student build and "16" otherwise, the
    // client version, and capability 1 when `capabilityFlag` is 1, else 0.
    static ProtocolEnterOrLeaveClass forThisClient(const QString& classId, int capabilityFlag);
    // "classid:%1,source:%2, clientVersion:%3, video_local_play_capability:%4" for log lines.
    QString toString() const;

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("classid", self.classid);
        visit("source", self.source);
        visit("clientVersion", self.clientVersion);
        visit("video_local_play_capability", self.video_local_play_capability);
    }
};

// 107: the class id of the next lesson of a continuous class. Same JSON form, writer and reader as
// EmptyData.
struct SwitchClass : EmptyData
{
};

// 410: the classroom mode to show (0 class mode, 1 prize mode, 2 full-video mode).
struct ClassModelControl
{
    int type = 0;
    QString classid;

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("type", self.type);
        visit("classid", self.classid);
    }
};

// 401: 1 while the teacher shares its screen (or shows its big video), 0 when it stopped.
struct SharingDesktop
{
    int status = 0;
    QString classid;

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("status", self.status);
        visit("classid", self.classid);
    }
};

// The functions a FunctionControl names, as bits of its `type` (and of UserInfo::disabledFunctions).
enum ControlTyp
{
    ControlTyp_Draw = 1,
    ControlTyp_Audio = 8,
};

// 402: allows (enabled 1) or forbids (0) the functions of `type` for the student `uid`.
struct FunctionControl
{
    QString classid;
    int type = 0;
    QString uid;
    int enabled = 0;

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("classid", self.classid);
        visit("type", self.type);
        visit("uid", self.uid);
        visit("enabled", self.enabled);
    }
};

// 403: praise for the student `uid`.
struct EncourageMessage
{
    QString classid;
    int type = 0;
    QString uid;
    QString animation;
    QString name;
    int score = 0;

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("classid", self.classid);
        visit("type", self.type);
        visit("uid", self.uid);
        visit("animation", self.animation);
        visit("name", self.name);
        visit("score", self.score);
    }
};

// 404: the teacher selected (1) or released (0) the tile of `uid`.
struct HighlightPerson
{
    QString classid;
    QString uid;
    int highlight = 0;

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("classid", self.classid);
        visit("uid", self.uid);
        visit("highlight", self.highlight);
    }
};

// 405: award `awardid` (1 crown, 2 medal, 3 flower, 4 doll, 5 car, 6 ball) for the students `sids`.
struct PrizeModelAwardControl
{
    QString classid;
    QString tid;
    QStringList sids;
    int awardid = 0;

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("classid", self.classid);
        visit("tid", self.tid);
        visit("sids", self.sids);
        visit("awardid", self.awardid);
    }
};

// 501: one step of a teaching video played in step on every client.
struct ProtocolVideoControl
{
    enum Step
    {
        VIDEO_PLAY = 1,
        VIDEO_PAUSE = 2,
        VIDEO_RESUME = 3,
        VIDEO_FINISHED = 4,
        VIDEO_INIT = 5,
        VIDEO_STUDENT_READY = 6,
    };

    int type = 0;
    QString classid;
    QString mid;
    QString videoid;
    QString video;
    QString voice;
    QString name;

    // The step `type` of the lesson's teaching video `material`.
    static ProtocolVideoControl about(int type, const ClassInfoEntity& lesson, const VideoMaterial& material);
    // "VIDEO_PLAY" ... "VIDEO_STUDENT_READY", "unknown" for other values.
    static QString stepName(int type);
    // "video_protocol:type:%1, classId:%2, mid:%3, videoid:%4, video:%5, voice:%6, name:%7".
    QString toString() const;

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("type", self.type);
        visit("classid", self.classid);
        visit("mid", self.mid);
        visit("videoid", self.videoid);
        visit("video", self.video);
        visit("voice", self.voice);
        visit("name", self.name);
    }
};

PAYLOAD_CODEC_DECLARE(ProtocolEnterOrLeaveClass)
PAYLOAD_CODEC_DECLARE(ClassModelControl)
PAYLOAD_CODEC_DECLARE(SharingDesktop)
PAYLOAD_CODEC_DECLARE(FunctionControl)
PAYLOAD_CODEC_DECLARE(EncourageMessage)
PAYLOAD_CODEC_DECLARE(HighlightPerson)
PAYLOAD_CODEC_DECLARE(PrizeModelAwardControl)
PAYLOAD_CODEC_DECLARE(ProtocolVideoControl)

Q_DECLARE_METATYPE(ProtocolEnterOrLeaveClass)
Q_DECLARE_METATYPE(SwitchClass)
Q_DECLARE_METATYPE(ClassModelControl)
Q_DECLARE_METATYPE(SharingDesktop)
Q_DECLARE_METATYPE(FunctionControl)
Q_DECLARE_METATYPE(EncourageMessage)
Q_DECLARE_METATYPE(HighlightPerson)
Q_DECLARE_METATYPE(PrizeModelAwardControl)
Q_DECLARE_METATYPE(ProtocolVideoControl)
