#pragma once

#include <QString>

// What the engine needs to know about the logged-in user, set once per login before the engine
// starts. tx_sig is a credential: it never reaches a log.
struct ZoLiveInitParams
{
    QString appId; // the 32-hexadecimal-digit application id the signalling service also uses
    QString userId;
    QString appid_at_3rd;
    QString identifier;
    QString tx_sig;
};

// Where the next joinChannel goes: the lesson's media channel and its key. channelKey is a
// credential: it never reaches a log.
struct ZoLiveJoinParams
{
    QString channelId;
    QString channelName;
    QString channelKey;
    // The member id to join as; empty: the user id of the init parameters.
    QString uid;
};
