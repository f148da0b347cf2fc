/*
 * Turns play, pause and resume into calls on a MediaPlayer and feeds the player's signals back
 * into the slider and time labels. Each operation drives the player first and then lets the base
 * class change state, picture and signal. In the other direction, position reports move the
 * controls only while isPlaying() holds, and EndOfMedia leads through the virtual reset() to
 * finishControls(). init() hands over the controls; setPlayer() may follow later.
 */
#include "utility/widget/mediacontrolutil.h"

#include "utility/widget/stylesheetutil.h"

#include <QAbstractSlider>
#include <QLabel>
#include <QtDebug>

namespace {
const char* const kPlayImage = "url(:/image/class/icon_audio_play.png)";
const char* const kPauseImage = "url(:/image/class/icon_audio_pause.png)";
const char* const kHandleSelector = "QSlider::handle";
} // namespace

// Connects no click: the owner has to route the button to onPlayButtonClicked(). The button is
// kept as a plain pointer, unlike the slider and labels, so it must outlive the state changes.
void AudioMediaControlUtil::init(MediaPlayer* player, QPushButton* button, QAbstractSlider* slider,
    QLabel* curTimeLabel, QLabel* wholeTimeLabel)
{
    m_button = button;
    m_slider = slider;
    m_curTimeLabel = curTimeLabel;
    m_wholeTimeLabel = wholeTimeLabel;
    if (slider)
        slider->setMinimum(1);
    setPlayer(player);
    setPlayPauseButton(button, QLatin1String(kPlayImage), QLatin1String(kPauseImage));
}

void AudioMediaControlUtil::setPlayer(MediaPlayer* player)
{
    // Keeps a replaced player from moving these controls, and a second call with the same player
    // from delivering each signal twice.
    if (m_mediaPlayer)
        disconnect(m_mediaPlayer, nullptr, this, nullptr);
    m_mediaPlayer = player;
    if (!player)
        return;
    connect(player, &MediaPlayer::signal_error, this, &AudioMediaControlUtil::slot_mediaplayer_error);
    connect(player, &MediaPlayer::signal_positionChanged, this, &AudioMediaControlUtil::slot_positionChanged);
    connect(player, &MediaPlayer::signal_mediaStatusChanged, this,
        &AudioMediaControlUtil::slot_mediaStatusChanged);
    connect(player, &MediaPlayer::signal_durationChanged, this, &AudioMediaControlUtil::slot_durationChanged);
}

// The player is started before the base class announces the play, so a receiver of signal_onPlay
// finds it already told to play.
void AudioMediaControlUtil::onPlay()
{
    qInfo("mediaPlayer:play");
    if (m_mediaPlayer)
        m_mediaPlayer->play();
    AudioMediaPlayPauseControlUtil::onPlay();
}

void AudioMediaControlUtil::onPause()
{
    qInfo("mediaPlayer:pause");
    if (m_mediaPlayer)
        m_mediaPlayer->pause();
    AudioMediaPlayPauseControlUtil::onPause();
}

void AudioMediaControlUtil::onResume()
{
    qInfo("mediaPlayer:resume");
    if (m_mediaPlayer)
        m_mediaPlayer->play();
    AudioMediaPlayPauseControlUtil::onResume();
}

void AudioMediaControlUtil::reset()
{
    qInfo("reset");
    qInfo("mediaPlayer:stop");
    if (m_mediaPlayer)
        m_mediaPlayer->stop();
    finishControls();
}

void AudioMediaControlUtil::finishControls()
{
    resetCurTime();
    if (m_slider) {
        StyleSheetUtil::setBackgroundColor(
            m_slider, QLatin1String(kHandleSelector), QStringLiteral("#ffffff"));
        m_slider->setValue(1);
    }
    // Virtual: a derived controller ends its own work here, so a receiver of signal_onFinished
    // already finds the state idle.
    onFinished();
    emit signal_onFinished();
}

void AudioMediaControlUtil::resetCurTime()
{
    if (m_curTimeLabel)
        m_curTimeLabel->setText(formatAudioDuration(0));
}

void AudioMediaControlUtil::onWholeDuation(int duration)
{
    // From here on slot_durationChanged() ignores the player's own length; setPlayer() does not
    // clear the flag.
    m_lengthFromService = true;
    applyLength(duration);
}

void AudioMediaControlUtil::applyLength(int duration)
{
    m_audioTotalDuration = duration;
    // Qt lowers the minimum along with the maximum, so a duration of 0 makes the range 0 to 0.
    if (m_slider)
        m_slider->setMaximum(duration);
    const QString text = formatAudioDuration(duration);
    if (m_wholeTimeLabel)
        m_wholeTimeLabel->setText(text);
    qInfo("updateWholeTime, audioTotalDuration:%d, durationString:%s", duration, qUtf8Printable(text));
}

// For example, 3725000 ms is 3725 s: hours is 1, minutes (3725 - 3600) / 60 = 2 and rest 125 % 60
// = 5, giving "01:02:05".
QString AudioMediaControlUtil::formatAudioDuration(int milliseconds)
{
    const int seconds = milliseconds / 1000;
    const int hours = seconds / 3600;
    const int minutes = (seconds - hours * 3600) / 60;
    const int rest = (seconds - hours * 3600) % 60;
    qInfo("duration:%d, durationSeconds:%d, minutes:%d, seconds:%d", milliseconds, seconds, minutes, rest);
    if (seconds < 3600)
        return QString::asprintf("%02d:%02d", minutes, rest);
    qInfo("hours:%d", hours);
    return QString::asprintf("%02d:%02d:%02d", hours, minutes, rest);
}

void AudioMediaControlUtil::slot_positionChanged(qlonglong position)
{
    qInfo("slot_curPosTimer_timeout, currentPosition:%lld", position);
    // A report that comes after the play ended (the player reports its last position late) leaves
    // the controls at their start.
    if (position <= 0 || !isPlaying())
        return;
    // Slider and formatter take an int, so a longer position is held at INT_MAX instead of
    // wrapping.
    const int ms = int(qMin<qlonglong>(position, INT_MAX));
    if (m_curTimeLabel) {
        const QString text = formatAudioDuration(ms);
        qInfo("currentPositionString:%s", qUtf8Printable(text));
        m_curTimeLabel->setText(text);
    }
    if (m_slider) {
        StyleSheetUtil::setBackgroundColor(
            m_slider, QLatin1String(kHandleSelector), QStringLiteral("#ff8278"));
        m_slider->setValue(ms);
    }
}

void AudioMediaControlUtil::slot_mediaStatusChanged(MediaPlayer::MediaStatus status)
{
    qInfo("media_status:%d", int(status));
    if (status != MediaPlayer::EndOfMedia)
        return;
    qInfo("reach the end");
    qInfo("mediaPlayer:EndOfMedia");
    reset();
}

void AudioMediaControlUtil::slot_durationChanged(qlonglong duration)
{
    // The storage service's length holds; the player's own is taken only while the service has
    // given none (no address, a failed or unreadable answer), so the slider never runs to its end at
    // once.
    if (m_lengthFromService || duration <= 0)
        return;
    qInfo("the player's own length:%lld", duration);
    applyLength(int(qMin<qlonglong>(duration, INT_MAX)));
}

void AudioMediaControlUtil::slot_mediaplayer_error(MediaPlayer::Error error)
{
    qCritical("slot_mediaplayer_error error:%d, description:%s", int(error),
        m_mediaPlayer ? qUtf8Printable(m_mediaPlayer->errorString()) : "");
}

void MediaControlUtil::reset()
{
    qInfo("reset");
    if (!m_mediaPlayer) {
        qWarning("mediaPlayer is null");
        return;
    }
    qInfo("mediaPlayer:stop");
    // The member is cleared and the signals are cut before stop(), so nothing the player sends
    // while stopping comes back here. A nested reset(), say from a receiver of signal_onFinished,
    // finds null and returns, which keeps the finish from being announced twice.
    MediaPlayer* player = m_mediaPlayer;
    m_mediaPlayer = nullptr;
    disconnect(player, nullptr, this, nullptr);
    player->stop();
    finishControls();
    qInfo("reset leaves");
}
