/*
 * Keeps one table of message codes and their names, and answers from it both the name of a code
 * and the list of known codes. Each walks the rows in their written order, so a new enumerator
 * needs a row here before it gets a name or shows up in the list.
 */
#include "mgr/message/immsgtype.h"

namespace {

struct NamedCode
{
    IMMsgType code;
    // Decoded with fromLatin1, so a name should stay plain ASCII.
    const char* name;
};

// 107 is in the table with an empty name so that it counts as a known code.
constexpr NamedCode kNamedCodes[] = {
    {IMMsgType::Text, "Text"},
    {IMMsgType::Picture, "Picture"},
    {IMMsgType::ApplyForEnter, "ApplyForEnter"},
    {IMMsgType::InviteEnter, "InviteEnter"},
    {IMMsgType::EnterClass, "EnterClass"},
    {IMMsgType::ExitClass, "ExitClass"},
    {IMMsgType::SwitchClassAsk, "SwitchClassAsk"},
    {IMMsgType::SwitchClassConFirm, "SwitchClassConFirm"},
    {IMMsgType::SwitchClass, ""},
    {IMMsgType::PlayVoice, "PlayVoice"},
    {IMMsgType::VideoBigShow, "VideoBigShow"},
    {IMMsgType::JoinChannel, "JoinChannel"},
    {IMMsgType::LeaveChannel, "LeaveChannel"},
    {IMMsgType::UserJoin, "UserJoin"},
    {IMMsgType::RefreshDayList, "RefreshDayList"},
    {IMMsgType::WBDraw, "WBDraw"},
    {IMMsgType::WBPage, "WBPage"},
    {IMMsgType::WBErasure, "WBErasure"},
    {IMMsgType::WBText, "WBText"},
    {IMMsgType::WBUnDraw, "WBUnDraw"},
    {IMMsgType::ShareingDesktop, "ShareingDesktop"},
    {IMMsgType::FunctionControl, "FunctionControl"},
    {IMMsgType::Encourage, "Encourage"},
    {IMMsgType::HighlightPerson, "HighlightPerson"},
    {IMMsgType::Prize, "Prize"},
    {IMMsgType::ClassMode, "ClassMode"},
    {IMMsgType::MsgType_WBCountDown, "MsgType_WBCountDown"},
    {IMMsgType::MsgType_WBCountDownStop, "MsgType_WBCountDownStop"},
    {IMMsgType::VideoControl, "VideoControl"},
    {IMMsgType::SendSysMsg, "SendSysMsg"},
    {IMMsgType::RefreshApp, "RefreshApp"},
    {IMMsgType::RequestDeivceInfo, "RequestDeivceInfo"},
    {IMMsgType::ResponseDeviceInfo, "ResponseDeviceInfo"},
    {IMMsgType::SwitchDevice, "SwitchDevice"},
    {IMMsgType::SetVideoProfile, "SetVideoProfile"},
    {IMMsgType::Helpdesk, "Helpdesk"},
};

} // namespace

namespace ImMsgTypes {

// Scans for the first row with the code: 603 gives "RequestDeivceInfo", 107 finds its row and
// gives an empty text, 110 finds none and gives a null QString. isEmpty() holds for the last two
// alike, so an empty name does not show that a code is unknown; allCodes() settles that.
QString name(int code)
{
    for (const NamedCode& entry : kNamedCodes) {
        if (static_cast<int>(entry.code) == code)
            return QString::fromLatin1(entry.name);
    }
    return QString();
}

const QVector<int>& allCodes()
{
    // Filled once, on the first call. Nothing sorts the list, so its ascending order is simply
    // that of the rows, and a new row belongs at its numeric place.
    static const QVector<int> codes = [] {
        QVector<int> list;
        for (const NamedCode& entry : kNamedCodes)
            list.append(static_cast<int>(entry.code));
        return list;
    }();
    return codes;
}

} // namespace ImMsgTypes
