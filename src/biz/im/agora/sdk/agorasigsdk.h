#pragma once

// The signalling SDK: log in under an account, join one channel, send channel messages and
// one-to-one (instant) messages, each confirmed by a callback carrying the caller's message id.
// All network work happens inside runNetworkLoop(), which the caller runs on a thread of its own;
// every callback arrives on that thread. The SDK carries its traffic over an MQTT broker under a
// topic root of its own ("nvsig/<application id>/").
//
// Texts cross the interface as bytes with a length (UTF-8); callbacks receive NUL-terminated copies.

namespace agora_sdk_win {

// Codes of onLogout.
enum LogoutCode
{
    LOGOUT_E_USER = 101, // logout() was called
    LOGOUT_E_NET = 102, // the connection was lost and every reconnect attempt failed
    LOGOUT_E_KICKED = 103, // the same account logged in elsewhere
};

// Codes of onLoginFailed.
enum LoginErrorCode
{
    LOGIN_E_NET = 201, // the server could not be reached
    LOGIN_E_REJECTED = 202, // the server refused the account or token
    LOGIN_E_INVALID_ACCOUNT = 203, // empty account, or one with "/", "+", "#" or NUL
    LOGIN_E_ALREADY = 204, // already logged in (or reconnecting)
    LOGIN_E_INVALID_APP_ID = 205, // the application id of login differs from the instance's
};

// Codes of onChannelJoinFailed and onChannelLeaved.
enum ChannelErrorCode
{
    CHANNEL_OK = 0,
    CHANNEL_E_NOT_LOGGED_IN = 301,
    CHANNEL_E_INVALID_NAME = 302,
    CHANNEL_E_NET = 303,
};

// Codes of onMessageSendError.
enum MessageErrorCode
{
    MESSAGE_E_NOT_LOGGED_IN = 401,
    MESSAGE_E_INVALID_TARGET = 402,
    MESSAGE_E_NET = 403,
    MESSAGE_E_TOO_LONG = 404,
    MESSAGE_E_NOT_IN_CHANNEL = 405,
};

// The largest message text accepted, in bytes.
constexpr unsigned kMaxMessageBytes = 64 * 1024;

class ICallBack
{
public:
    virtual ~ICallBack() = default;

    virtual void onReconnecting(unsigned int nretry) { (void)nretry; }
    virtual void onReconnected(int fd) { (void)fd; }
    virtual void onLoginSuccess(unsigned int uid, int fd)
    {
        (void)uid;
        (void)fd;
    }
    virtual void onLogout(int ecode) { (void)ecode; }
    virtual void onLoginFailed(int ecode) { (void)ecode; }
    virtual void onChannelJoined(const char* channelId, unsigned int channelIdSize)
    {
        (void)channelId;
        (void)channelIdSize;
    }
    virtual void onChannelJoinFailed(const char* channelId, unsigned int channelIdSize, int ecode)
    {
        (void)channelId;
        (void)channelIdSize;
        (void)ecode;
    }
    virtual void onChannelLeaved(const char* channelId, unsigned int channelIdSize, int ecode)
    {
        (void)channelId;
        (void)channelIdSize;
        (void)ecode;
    }
    virtual void onChannelUserJoined(const char* account, unsigned int accountSize, unsigned int uid)
    {
        (void)account;
        (void)accountSize;
        (void)uid;
    }
    virtual void onChannelUserLeaved(const char* account, unsigned int accountSize, unsigned int uid)
    {
        (void)account;
        (void)accountSize;
        (void)uid;
    }
    virtual void onMessageSendError(const char* messageId, unsigned int messageIdSize, int ecode)
    {
        (void)messageId;
        (void)messageIdSize;
        (void)ecode;
    }
    virtual void onMessageSendSuccess(const char* messageId, unsigned int messageIdSize)
    {
        (void)messageId;
        (void)messageIdSize;
    }
    virtual void onMessageInstantReceive(const char* account, unsigned int accountSize, unsigned int uid,
        const char* msg, unsigned int msgSize)
    {
        (void)account;
        (void)accountSize;
        (void)uid;
        (void)msg;
        (void)msgSize;
    }
    virtual void onMessageChannelReceive(const char* channelId, unsigned int channelIdSize,
        const char* account, unsigned int accountSize, unsigned int uid, const char* msg,
        unsigned int msgSize)
    {
        (void)channelId;
        (void)channelIdSize;
        (void)account;
        (void)accountSize;
        (void)uid;
        (void)msg;
        (void)msgSize;
    }
    virtual void onLog(const char* text, unsigned int textSize)
    {
        (void)text;
        (void)textSize;
    }
    virtual void onError(
        const char* name, unsigned int nameSize, int ecode, const char* desc, unsigned int descSize)
    {
        (void)name;
        (void)nameSize;
        (void)ecode;
        (void)desc;
        (void)descSize;
    }
};

class IAgoraAPI
{
public:
    virtual ~IAgoraAPI() = default;

    // The object that receives every callback; null stops callbacks.
    virtual void registerCallback(ICallBack* callback) = 0;
    // Logs in as account with token (the broker password). uid 0 lets the SDK derive the account's
    // number. After a lost connection the SDK tries again retryCount times: the first try at once,
    // then after 1 s, 2 s, 4 s and so on, each wait at most retryIntervalSeconds, reporting
    // onReconnecting / onReconnected; when all fail it ends the login with onLogout(LOGOUT_E_NET). A
    // reconnect the broker refuses the credentials of (the login's key was replaced: the account
    // logged in elsewhere, whose connection took this one's client id) ends it at once with
    // onLogout(LOGOUT_E_KICKED). A first connect that fails reports onLoginFailed.
    virtual void loginWithRetry(const char* appId, unsigned int appIdSize, const char* account,
        unsigned int accountSize, const char* token, unsigned int tokenSize, unsigned int uid,
        const char* deviceId, unsigned int deviceIdSize, int retryIntervalSeconds, int retryCount)
        = 0;
    // Ends the login (leaving the channel first); reported by onLogout(LOGOUT_E_USER).
    virtual void logout() = 0;
    // Joins channelId (leaving any other channel first); onChannelJoined or onChannelJoinFailed.
    virtual void joinChannel(const char* channelId, unsigned int channelIdSize) = 0;
    // Leaves channelId; onChannelLeaved.
    virtual void leaveChannel(const char* channelId, unsigned int channelIdSize) = 0;
    // Sends msg to one account; onMessageSendSuccess or onMessageSendError with messageId.
    virtual void sendInstantMessage(const char* account, unsigned int accountSize, unsigned int uid,
        const char* msg, unsigned int msgSize, const char* messageId, unsigned int messageIdSize)
        = 0;
    // Sends msg to every other member of channelId; onMessageSendSuccess or onMessageSendError.
    virtual void sendChannelMessage(const char* channelId, unsigned int channelIdSize, const char* msg,
        unsigned int msgSize, const char* messageId, unsigned int messageIdSize)
        = 0;
    // Runs the network loop on the calling thread; returns only after stop().
    virtual void runNetworkLoop() = 0;
    // Ends the network loop (from any thread): the login, if any, is closed without callbacks.
    virtual void stop() = 0;
    // A received message larger than bytes (the whole packet) is dropped before it is parsed and
    // reported once through onError; 0 keeps every message. Call before logging in.
    virtual void setMaxReceivedBytes(unsigned int bytes) = 0;
};

// Makes an SDK instance for the 32-hexadecimal-digit application id, talking to the broker at
// serverUri ("tcp://host:port"). Null when the id or the URI is not valid. The caller owns it.
IAgoraAPI* getAgoraSDKInstanceWin(const char* appId, int appIdSize, const char* serverUri);

} // namespace agora_sdk_win
