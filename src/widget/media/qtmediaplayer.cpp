// The players of the media module (libnorvale-media.so): MediaPlayer on Qt Multimedia, and the
// preparation of the media library for a lesson's start.

#include "live/livegst.h"
#include "utility/widget/mediaplayer.h"

#include <QMediaPlayer>
#include <QThreadPool>
#include <QUrl>
#include <QVideoWidget>
#include <QtDebug>
#include <mutex>

namespace {

// Each new player looks for a sink that draws into a window (for its video widget and its video
// window) and, where the X sinks are missing or do not work, tries every installed sink that can
// draw into a window: the console's kmssink among them waits in libdrm about 1.3 s per try on a
// machine without a DRM device (no /dev/dri), which froze the interface for about 2.75 s per
// player. kmssink draws on the bare console and never into a desktop's window, so it is kept out
// of that choice: a player draws through an X sink where one works and otherwise through Qt's own
// renderer inside the video widget.
const char* const kExcludedVideoSinks[] = {"kmssink"};
// What a player's pipeline brings up first: the playback bin and the audio output it picks.
const char* const kFirstPlayerElements[] = {"playbin", "autoaudiosink"};

std::once_flag g_settled;

void settleVideoOutput()
{
    for (const char* sink : kExcludedVideoSinks) {
        if (LiveGst::excludeFromAutomaticChoice(sink))
            qInfo("media players: the console video sink %s is kept out of the window sinks", sink);
    }
}

class QtMediaPlayer : public MediaPlayer
{
public:
    explicit QtMediaPlayer(QObject* parent)
        : MediaPlayer(parent)
        , m_player(new QMediaPlayer(this))
    {
        connect(m_player, &QMediaPlayer::positionChanged, this, &MediaPlayer::signal_positionChanged);
        connect(m_player, &QMediaPlayer::durationChanged, this, &MediaPlayer::signal_durationChanged);
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            emit signal_mediaStatusChanged(static_cast<MediaStatus>(status));
        });
        connect(m_player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
            [this](QMediaPlayer::Error error) { emit signal_error(static_cast<Error>(error)); });
    }

    void setMedia(const QUrl& url) override { m_player->setMedia(url); }
    void play() override { m_player->play(); }
    void pause() override { m_player->pause(); }
    void stop() override { m_player->stop(); }
    void setVolume(int volume) override { m_player->setVolume(volume); }
    void setMuted(bool muted) override { m_player->setMuted(muted); }
    bool isAvailable() const override { return m_player->isAvailable(); }
    State state() const override { return static_cast<State>(m_player->state()); }
    qint64 position() const override { return m_player->position(); }
    QString errorString() const override { return m_player->errorString(); }

    QWidget* createVideoOutput(QWidget* parent) override
    {
        auto* output = new QVideoWidget(parent);
        m_player->setVideoOutput(output);
        return output;
    }

private:
    QMediaPlayer* m_player;
};

} // namespace

static_assert(int(MediaPlayer::PausedState) == int(QMediaPlayer::PausedState), "states follow Qt's");
static_assert(int(MediaPlayer::InvalidMedia) == int(QMediaPlayer::InvalidMedia), "statuses follow Qt's");
static_assert(
    int(MediaPlayer::ServiceMissingError) == int(QMediaPlayer::ServiceMissingError), "errors follow Qt's");

extern "C" Q_DECL_EXPORT MediaPlayer* norvale_media_player_v1(QObject* parent)
{
    std::call_once(g_settled, settleVideoOutput);
    return new QtMediaPlayer(parent);
}

extern "C" Q_DECL_EXPORT void norvale_media_prepare_v1()
{
    static std::once_flag started;
    std::call_once(started, [] {
        QThreadPool::globalInstance()->start([] {
            std::call_once(g_settled, settleVideoOutput);
            for (const char* element : kFirstPlayerElements) {
                if (!LiveGst::openAndClose(element))
                    qWarning("media players: %s could not be prepared", element);
            }
        });
    });
}
