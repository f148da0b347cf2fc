#pragma once

#include "live/kxeventdispatcher.h"

// The live engine's event dispatcher: every live event (stream messages, device changes, joins,
// network state) is raised here and reaches its handlers on the GUI thread.
class ZoLiveUtils : public KxEventDispatcher
{
    Q_OBJECT
public:
    ZoLiveUtils();
    ~ZoLiveUtils() override;

    // The one dispatcher, made on first use and deleted at process exit.
    static ZoLiveUtils* instance();
    // True while the dispatcher exists; objects that outlive it check this before removing their
    // handles at exit.
    static bool exists();
};

// Event names raised on the dispatcher.
namespace ZoLiveEvent {
inline const char* const StreamMessage = "ZOLIVE_STREAM_MESSAGE";
inline const char* const JoinSuccess = "ZOLIVE_JOIN_SUCCESS";
inline const char* const JoinFail = "ZOLIVE_JOIN_FAIL";
inline const char* const UserJoin = "ZOLIVE_USER_JOIN";
inline const char* const UserLeave = "ZOLIVE_USER_LEAVE";
inline const char* const UserCameraMute = "ZOLIVE_USER_CAMERA_MUTE";
inline const char* const VolumeChange = "ZOLIVE_VOLUME_CHANGE";
inline const char* const NetworkQuality = "ZOLIVE_NETWORK_QUALITY";
inline const char* const NetworkStatus = "ZOLIVE_NETWORK_STATUS";
inline const char* const RequestChannelKey = "AGORA_REQUEST_CHANNEL_KEY";
inline const char* const UserForceOffline = "ZOLIVE_USER_FORCE_OFFLINE";
inline const char* const UserNetworkDisconnect = "ZOLIVE_USER_NETWORK_DISCONNECT";
} // namespace ZoLiveEvent
