/*
 * Keeps two flags, playing and paused, and matches the button's picture to them. A click picks one
 * of the virtual operations by these flags; the base versions then set the flag, change the
 * picture and emit the signal, in that order. onFinished() clears both flags for the next play.
 */
#include "utility/widget/mediaplaypausecontrolutil.h"

#include "utility/widget/stylesheetutil.h"

#include <QPushButton>
#include <QtDebug>

// Paused counts only within playing: idle is false/false, playing true/false and paused true/true,
// so m_isPlaying has to be tested first.
void AudioMediaPlayPauseControlUtil::onPlayButtonClicked()
{
    qInfo("onPlayButtonClicked");
    if (!m_isPlaying) {
        qInfo("isPlaying false");
        onPlay();
    } else if (!m_isPaused) {
        qInfo("not paused, do pause");
        onPause();
    } else {
        qInfo("already paused, resume");
        onResume();
    }
}

void AudioMediaPlayPauseControlUtil::onFinished()
{
    qInfo("onFinished");
    setIsPlaying(false);
    setIsPaused(false);
    makePlayButtonPlayStatus();
}

// Expects the idle state: m_isPaused is not cleared here but by onFinished() or onResume().
void AudioMediaPlayPauseControlUtil::onPlay()
{
    qInfo("onPlay");
    setIsPlaying(true);
    makePlayButtonPauseStatus();
    emit signal_onPlay();
}

void AudioMediaPlayPauseControlUtil::onPause()
{
    setIsPaused(true);
    makePlayButtonPlayStatus();
    emit signal_onPause();
}

void AudioMediaPlayPauseControlUtil::onResume()
{
    qInfo("onResume");
    setIsPaused(false);
    makePlayButtonPauseStatus();
    emit signal_onResume();
}

// Changes the flag alone; picture and signals are left to the caller.
void AudioMediaPlayPauseControlUtil::setIsPlaying(bool value)
{
    qInfo("setIsPlaying %d", value ? 1 : 0);
    m_isPlaying = value;
}

void AudioMediaPlayPauseControlUtil::setIsPaused(bool value)
{
    qInfo("setIsPaused %d", value ? 1 : 0);
    m_isPaused = value;
}

// Only stores the values; the button gets its first picture with the next state change.
void AudioMediaPlayPauseControlUtil::setPlayPauseButton(
    QPushButton* button, const QString& playImage, const QString& pauseImage)
{
    m_playPauseButton = button;
    m_playImage = playImage;
    m_pauseImage = pauseImage;
}

void AudioMediaPlayPauseControlUtil::makePlayButtonPauseStatus()
{
    StyleSheetUtil::setBorderImage(m_playPauseButton, QStringLiteral("QPushButton"), m_pauseImage);
}

void AudioMediaPlayPauseControlUtil::makePlayButtonPlayStatus()
{
    StyleSheetUtil::setBorderImage(m_playPauseButton, QStringLiteral("QPushButton"), m_playImage);
}
