#pragma once

#include "utility/widget/mediaplayer.h"
#include "utility/widget/mediaplaypausecontrolutil.h"

#include <QPointer>

class QAbstractSlider;
class QLabel;

// A teaching-audio player's controls over a MediaPlayer: the play/pause state drives the player,
// and the player's position shows in an optional slider and current-time label. The total length
// is set from outside (onWholeDuation, the storage service's answer); the player's own length
// stands in only until then. The end of the media, or reset(),
// stops the player, puts the controls back to the start and announces the finish once
// (signal_onFinished).
class AudioMediaControlUtil : public AudioMediaPlayPauseControlUtil
{
    Q_OBJECT
public:
    AudioMediaControlUtil() = default;

    // Stores the player and the controls (none owned; each may be null; the player must outlive
    // this object or be destroyed with it); a slider's minimum becomes 1.
    void init(MediaPlayer* player, QPushButton* button, QAbstractSlider* slider, QLabel* curTimeLabel,
        QLabel* wholeTimeLabel);
    // The player the controls drive from now on (not owned; may be null): a player made only when
    // something plays comes after init().
    void setPlayer(MediaPlayer* player);

    void onPlay() override;
    void onPause() override;
    void onResume() override;

    // Ends a play: player stopped, "00:00", slider back to 1 with a white handle, onFinished(),
    // signal_onFinished().
    virtual void reset();
    void resetCurTime();
    void onWholeDuation(int duration);
    int wholeDuration() const { return m_audioTotalDuration; }
    MediaPlayer* mediaPlayer() const { return m_mediaPlayer; }

    // "mm:ss" below an hour, "hh:mm:ss" from an hour on; milliseconds are dropped.
    static QString formatAudioDuration(int milliseconds);

signals:
    void signal_onFinished();

public slots:
    void slot_positionChanged(qlonglong position);
    void slot_mediaStatusChanged(MediaPlayer::MediaStatus status);
    void slot_durationChanged(qlonglong duration);
    void slot_mediaplayer_error(MediaPlayer::Error error);

protected:
    // The common end of a play (the player was stopped, or there is none).
    void finishControls();
    void applyLength(int duration);

    QPointer<MediaPlayer> m_mediaPlayer;
    QPushButton* m_button = nullptr;
    QPointer<QAbstractSlider> m_slider;
    QPointer<QLabel> m_curTimeLabel;
    QPointer<QLabel> m_wholeTimeLabel;
    int m_audioTotalDuration = 1;
    bool m_lengthFromService = false; // onWholeDuation was called
};

// The teaching-video players' controls: like the audio ones, but the player may be missing (the
// state and signals still change) and a reset forgets it, so the finish is announced once per
// init; a second reset only warns.
class MediaControlUtil : public AudioMediaControlUtil
{
    Q_OBJECT
public:
    MediaControlUtil() = default;
    void reset() override;
};
