#pragma once

#include "mgr/message/devicemsg.h"

#include <QString>

struct ImMsgInfo;
struct ZoLiveDeviceList;

// The answer to a device request (RequestDeivceInfo, 603): the student's speakers, microphones and
// cameras as the live engine's device manager lists them, with the ids of those in use, sent back
// to the asker alone (ResponseDeviceInfo, 604).
class DeviceInfoAnswer
{
public:
    // The answer for the asker in lesson classId from the three device lists.
    static ResponseDeviceInfo build(const QString& classId, const QString& askerUid,
        const ZoLiveDeviceList& speakers, const ZoLiveDeviceList& microphones,
        const ZoLiveDeviceList& cameras);

    // Answers a request addressed to the signed-in user with the device manager's lists, in the peer
    // form to the request's sender; a request for another user (or before a sign-in) is not
    // answered. True when the answer was sent.
    static bool answer(const ImMsgInfo& info, const RequestDeivceInfo& request, const QString& classId);
};
