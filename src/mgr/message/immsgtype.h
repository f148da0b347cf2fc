#pragma once

#include <QString>
#include <QVector>

// The classroom message type codes, the "type" of every envelope. The enumerator names follow the
// names used in log lines and action-log keys (see msgTypeName); 107 has no such name.
enum class IMMsgType : int
{
    Text = 1,
    Picture = 2,
    ApplyForEnter = 101,
    InviteEnter = 102,
    EnterClass = 103,
    ExitClass = 104,
    SwitchClassAsk = 105,
    SwitchClassConFirm = 106,
    SwitchClass = 107,
    PlayVoice = 108,
    VideoBigShow = 109,
    JoinChannel = 111,
    LeaveChannel = 112,
    UserJoin = 113,
    RefreshDayList = 201,
    WBDraw = 300,
    WBPage = 301,
    WBErasure = 303,
    WBText = 304,
    WBUnDraw = 305,
    ShareingDesktop = 401,
    FunctionControl = 402,
    Encourage = 403,
    HighlightPerson = 404,
    Prize = 405,
    ClassMode = 410,
    MsgType_WBCountDown = 411,
    MsgType_WBCountDownStop = 412,
    VideoControl = 501,
    SendSysMsg = 601,
    RefreshApp = 602,
    RequestDeivceInfo = 603,
    ResponseDeviceInfo = 604,
    SwitchDevice = 605,
    SetVideoProfile = 606,
    Helpdesk = 610,
};

namespace ImMsgTypes {
// The name of a type code as it appears in log lines and in the "im_send_"/"im_receive_" action-log
// keys; empty for 107 and for every unknown code.
QString name(int code);
// Every code of the protocol, in ascending order.
const QVector<int>& allCodes();
} // namespace ImMsgTypes
