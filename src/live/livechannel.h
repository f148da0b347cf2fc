#pragma once

#include "live/zoliveerror.h"
#include "live/zoliveparams.h"

#include <QString>
#include <gst/gst.h>

// The picture the engine captures and asks the channel to send.
struct ZoLiveVideoProfile
{
    int width = 640;
    int height = 480;
    int frameRate = 15;
    int bitrateKbps = 500;
};

// The engine's side of a media channel: the local media to send, the places where remote media
// goes, and the reports that become live events. Every operation may be called from any thread;
// reports reach the event handlers on the GUI thread, in the order they were made.
//
// Media hand-off. Bins are new and floating: the channel adds them to its own pipeline and links
// them; they end with that pipeline (or when the channel removes them).
//  - createLocalVideoSource: a live source bin, src pad "src", raw I420 at the engine's video
//    profile (size and rate may change with setVideoProfile), timestamped on arrival. Frames flow
//    while the channel is joined and the own video is not muted.
//  - createLocalAudioSource: a live source bin, src pad "src", raw S16LE 48 kHz stereo: the
//    microphone (silence while muted, or while a mixing file replaces it) mixed with the sent mixing
//    file.
//  - createRemoteVideoSink(uid): a sink bin, sink pad "sink", any raw video: its pictures are shown
//    in the views set up for uid (LiveEngine::setupRemoteVideo).
//  - createRemoteAudioSink(uid): a sink bin, sink pad "sink", any raw audio: played on the chosen
//    speaker with the playback volume multiple, silenced by muteRemoteAudio(uid), and its level
//    raised as "ZOLIVE_VOLUME_CHANGE" {"uid", "volume"}.
class LiveChannelHost
{
public:
    virtual ~LiveChannelHost() = default;

    virtual GstElement* createLocalVideoSource() = 0;
    virtual GstElement* createLocalAudioSource() = 0;
    virtual GstElement* createRemoteVideoSink(unsigned uid) = 0;
    virtual GstElement* createRemoteAudioSink(unsigned uid) = 0;
    // The current video profile (setVideoProfile tells the channel of later changes).
    virtual ZoLiveVideoProfile videoProfile() const = 0;

    // Reports; the event each one raises is named after it.
    virtual void onJoinSuccess(unsigned uid) = 0; // ZOLIVE_JOIN_SUCCESS {"uid"}
    virtual void onJoinFailure(const ZoLiveError& error) = 0; // ZOLIVE_JOIN_FAIL
    virtual void onUserJoined(unsigned uid) = 0; // ZOLIVE_USER_JOIN "uid"
    virtual void onUserLeft(unsigned uid) = 0; // ZOLIVE_USER_LEAVE "uid"; its views are cleared
    virtual void onUserCameraMuted(unsigned uid, bool muted) = 0; // ZOLIVE_USER_CAMERA_MUTE
    // ZOLIVE_STREAM_MESSAGE {"message", "uid"}; a text over the engine's size limit is dropped.
    virtual void onStreamMessage(unsigned fromUid, const QString& text) = 0;
    virtual void onNetworkQuality(int quality) = 0; // ZOLIVE_NETWORK_QUALITY
    virtual void onNetworkStatus(bool connected) = 0; // ZOLIVE_NETWORK_STATUS
    virtual void onChannelKeyRequested() = 0; // AGORA_REQUEST_CHANNEL_KEY
    virtual void onForcedOffline() = 0; // ZOLIVE_USER_FORCE_OFFLINE
    virtual void onConnectionLost() = 0; // ZOLIVE_USER_NETWORK_DISCONNECT
};

// A media channel that the engine can join: it carries the local media to the others and theirs
// back, and the data stream. The engine makes one per joinChannel through the factory set with
// LiveEngine::setChannelFactory, calls it on the GUI thread only, and deletes it after leave().
class LiveChannel
{
public:
    virtual ~LiveChannel() = default;

    // Starts joining as ownUid; the outcome follows as onJoinSuccess or onJoinFailure. False when
    // joining cannot even start (the reason logged); then no report follows.
    virtual bool join(
        LiveChannelHost* host, const ZoLiveInitParams& init, const ZoLiveJoinParams& params, unsigned ownUid)
        = 0;
    // Leaves at once; no report follows, and the channel no longer calls the host.
    virtual void leave() = 0;

    // The engine has already silenced the local media; the channel tells the others.
    virtual void muteLocalAudio(bool mute) = 0;
    virtual void muteLocalVideo(bool mute) = 0;
    // The engine has already silenced uid locally; the channel may stop receiving it.
    virtual void muteRemoteAudio(unsigned uid, bool mute) = 0;
    // The local picture changes to this profile; the channel adapts its encoder.
    virtual void setVideoProfile(const ZoLiveVideoProfile& profile) = 0;

    // Sends a data-stream text to targetUid, 0 for every member. False when it could not be sent.
    virtual bool sendStreamMessage(unsigned targetUid, const QString& text, const QString& uuid) = 0;
};
