#pragma once

#include "live/zoliveerror.h"

#include <QString>
#include <QStringList>
#include <optional>

class KxAny;
class UserList;

// One change of a video tile on the class page; a field without a value is left as it is.
struct TileUpdate
{
    QString uid;
    std::optional<bool> inChannel;
    std::optional<bool> videoMuted; // the tile's rendering
    std::optional<QString> alertText; // empty clears it
    std::optional<int> volumeLevel;
    // The camera button shows the member's camera as off (checked) or on.
    std::optional<bool> cameraButtonChecked;
    bool refreshToolButtons = false; // the tool bar re-evaluates its buttons
    bool leaveBigVideo = false; // a student tile leaves big-video state
};

// What one live event asks of the class page.
struct ClassLiveOutcome
{
    enum Action
    {
        Nothing, // an event the page does not act on, or a payload of the wrong kind
        Tile, // apply `tile`
        JoinFailed, // show `error`
        RenewKey, // ask the server for new channel keys
        NetworkQuality, // show `quality`
    };
    Action action = Nothing;
    TileUpdate tile;
    ZoLiveError error;
    int quality = 0;
};

// The rules that turn the lesson's events (live-engine events, members joining and leaving the
// media channel, camera mute changes, the page being shown) into states of the page's video tiles.
// Plain functions over the member list; the page applies what they return to its tiles.
class ClassTileEvents
{
public:
    // The live events the class page registers for, in their order of registration.
    static QStringList liveEventNames();

    // "ZOLIVE_JOIN_SUCCESS" ({"uid"}; the member is marked in the channel), "ZOLIVE_JOIN_FAIL"
    // (ZoLiveError), "ZOLIVE_VOLUME_CHANGE" ({"uid", "volume"}), "AGORA_REQUEST_CHANNEL_KEY",
    // "ZOLIVE_NETWORK_QUALITY" (int), "AGORA_DEVICE_CHANGE" (nothing). A payload of another kind is
    // logged and changes nothing.
    static ClassLiveOutcome onLiveEvent(const QString& name, const KxAny& payload, UserList& members);

    // A member came into the media channel: shown, in the channel, no alert.
    static TileUpdate userJoined(const QString& uid);
    // A member went away: out of the channel, rendering muted, "<nickname> has left" as the alert.
    static TileUpdate userLeft(const QString& uid, const QString& nickname);
    // A member's camera was switched off or on; the "camera off" alert only while in the channel.
    static TileUpdate videoMuteChanged(const QString& uid, bool mute, const UserList& members);
    // The page is shown: a member present (in the channel, or the user) shows the camera state, one
    // who is not shows "not come yet".
    static TileUpdate enterMode(const QString& uid, const QString& ownUid, const UserList& members);
    // The alert the tile of uid shows for alert: the user's own tile, which stays black without a
    // camera, says why where it would say nothing.
    static QString alertFor(
        const QString& uid, const QString& alert, const QString& ownUid, bool ownHasCamera);
};
