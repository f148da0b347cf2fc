#pragma once

#include "platform/moduleapi.h"

#include <QObject>
#include <QString>

class QUrl;
class QWidget;

// A player of the teaching audio and video and the short sounds, as the windows use it. The players
// live in the module libnorvale-media.so (widget/media/), which alone links Qt Multimedia:
// MediaPlayerFactory loads it with the first player made. The values of the enumerations are Qt
// Multimedia's.
class NORVALE_MODULE_API MediaPlayer : public QObject
{
    Q_OBJECT
public:
    enum State
    {
        StoppedState,
        PlayingState,
        PausedState,
    };
    Q_ENUM(State)
    enum MediaStatus
    {
        UnknownMediaStatus,
        NoMedia,
        LoadingMedia,
        LoadedMedia,
        StalledMedia,
        BufferingMedia,
        BufferedMedia,
        EndOfMedia,
        InvalidMedia,
    };
    Q_ENUM(MediaStatus)
    enum Error
    {
        NoError,
        ResourceError,
        FormatError,
        NetworkError,
        AccessDeniedError,
        ServiceMissingError,
    };
    Q_ENUM(Error)

    ~MediaPlayer() override;

    // A local file (QUrl::fromLocalFile) or a network address.
    virtual void setMedia(const QUrl& url) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    // 0 to 100.
    virtual void setVolume(int volume) = 0;
    virtual void setMuted(bool muted) = 0;
    // False when the player has no back end to play with.
    virtual bool isAvailable() const = 0;
    virtual State state() const = 0;
    // Milliseconds from the start.
    virtual qint64 position() const = 0;
    virtual QString errorString() const = 0;
    // A new widget, child of parent, that shows the player's picture from now on.
    virtual QWidget* createVideoOutput(QWidget* parent) = 0;

signals:
    void signal_positionChanged(qint64 position);
    void signal_durationChanged(qint64 duration);
    void signal_mediaStatusChanged(MediaPlayer::MediaStatus status);
    void signal_error(MediaPlayer::Error error);

protected:
    explicit MediaPlayer(QObject* parent)
        : QObject(parent)
    {
    }
};

// The media module's name and entries; the number in each symbol changes with the interface it
// hands out.
// The player: a new MediaPlayer owned by parent.
using MediaPlayerEntry = MediaPlayer* (*)(QObject* parent);
// Starts the media library off the interface thread (see MediaPlayerFactory::prepareInBackground).
using MediaPrepareEntry = void (*)();
constexpr const char* kMediaModuleName = "norvale-media";
constexpr const char* kMediaPlayerSymbol = "norvale_media_player_v1";
constexpr const char* kMediaPrepareSymbol = "norvale_media_prepare_v1";
