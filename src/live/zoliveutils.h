#pragma once

#include "live/kxeventdispatcher.h"
#include "live/zoliveparams.h"
#include "platform/moduleapi.h"

#include <QMutex>

// The live engine's helpers and event dispatcher: the hooks through which the engine writes to the
// action log, the parameters of the login and of the next join, and every live event (stream
// messages, device changes, joins, network state), which reaches its handlers on the GUI thread.
class NORVALE_MODULE_API ZoLiveUtils : public KxEventDispatcher
{
    Q_OBJECT
public:
    // Receives (action name, action info).
    using LogFunc = void (*)(const QString& name, const QString& info);

    ZoLiveUtils();
    ~ZoLiveUtils() override;

    // The one dispatcher, made on first use and deleted at process exit.
    static ZoLiveUtils* instance();
    // True while the dispatcher exists; objects that outlive it check this before removing their
    // handles at exit.
    static bool exists();

    void setLogNormalFunc(LogFunc func);
    void setLogErrorFunc(LogFunc func);
    // Hands an entry to the hook, when one is set.
    void logNormal(const QString& name, const QString& info) const;
    void logError(const QString& name, const QString& info) const;

    // Set before the engine starts / before each joinChannel.
    void setInitParams(const ZoLiveInitParams& params);
    ZoLiveInitParams initParams() const;
    void setJoinParams(const ZoLiveJoinParams& params);
    ZoLiveJoinParams joinParams() const;

private:
    mutable QMutex m_mutex;
    LogFunc m_logNormal = nullptr;
    LogFunc m_logError = nullptr;
    ZoLiveInitParams m_initParams;
    ZoLiveJoinParams m_joinParams;
};

// Event names raised on the dispatcher.
namespace ZoLiveEvent {
inline const char* const StreamMessage = "ZOLIVE_STREAM_MESSAGE";
inline const char* const DeviceRefresh = "ZOLIVE_DEVICE_REFRESH";
inline const char* const DeviceChange = "AGORA_DEVICE_CHANGE";
inline const char* const EngineInit = "ZOLIVE_ENGIN_INIT";
inline const char* const EngineInitFail = "ZOLIVE_ENGIN_INIT_FAIL";
inline const char* const VolumeChange = "ZOLIVE_VOLUME_CHANGE";
inline const char* const JoinSuccess = "ZOLIVE_JOIN_SUCCESS";
inline const char* const JoinFail = "ZOLIVE_JOIN_FAIL";
inline const char* const NetworkQuality = "ZOLIVE_NETWORK_QUALITY";
inline const char* const NetworkStatus = "ZOLIVE_NETWORK_STATUS";
inline const char* const UserJoin = "ZOLIVE_USER_JOIN";
inline const char* const UserLeave = "ZOLIVE_USER_LEAVE";
inline const char* const UserCameraMute = "ZOLIVE_USER_CAMERA_MUTE";
inline const char* const RequestChannelKey = "AGORA_REQUEST_CHANNEL_KEY";
inline const char* const UserForceOffline = "ZOLIVE_USER_FORCE_OFFLINE";
inline const char* const UserNetworkDisconnect = "ZOLIVE_USER_NETWORK_DISCONNECT";
inline const char* const SwitchClass = "zolive_switch_class";
} // namespace ZoLiveEvent
