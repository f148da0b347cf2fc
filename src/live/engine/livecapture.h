#pragma once

#include "live/engine/livepipeline.h"
#include "live/livechannel.h"

#include <memory>

class LiveFrameRelay;
class LiveSendTap;

// The camera: the device's picture at the video profile, to the local views (through the relay,
// as BGRx) and to the channel (through the tap, as I420).
class LiveCamera : public LivePipeline
{
    Q_OBJECT
public:
    explicit LiveCamera(QObject* parent = nullptr);

    // Takes source (the device's element); false when the pipeline does not start.
    bool start(GstElement* source, const ZoLiveVideoProfile& profile,
        const std::shared_ptr<LiveFrameRelay>& views, const std::shared_ptr<LiveSendTap>& send);
};

// The microphone: the device's sound, silenced while muted, measured (signal_level, 0-255, five
// times a second), then mixed with the sent mixing file (interaudio channel sendChannel) into the
// sound the channel sends (through the tap). Without a device, the sent sound is the mixing file
// alone.
class LiveMicrophone : public LivePipeline
{
    Q_OBJECT
public:
    explicit LiveMicrophone(QObject* parent = nullptr);

    // Takes source (may be null: no microphone).
    bool start(GstElement* source, const QString& sendChannel, const std::shared_ptr<LiveSendTap>& send);
    void setMuted(bool muted);
    // The mixing file replaces the microphone in the sent sound.
    void setReplaced(bool replaced);

signals:
    void signal_level(int volume);

protected:
    bool takeElementMessage(GstMessage* message) override;

private:
    void applyVolumes();

    bool m_muted = false;
    bool m_replaced = false;
};
