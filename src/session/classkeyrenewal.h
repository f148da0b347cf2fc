#pragma once

#include <QString>

struct AgoraInfo;

// The lesson's channel keys renewed by the server ("/PcClass/updateSdkSig"): the reply replaces the
// signalling, media and recording keys and their expiry. The new signalling key serves the next
// signalling relogin; the live engine is not told (it asked for the renewal).
class ClassKeyRenewal
{
public:
    // Reads the reply text into keys; false, keys unchanged and the failure logged (never the
    // text: it carries the keys), when it is not a reply of that kind.
    static bool readReply(const QString& response, AgoraInfo& keys);
};
