#pragma once

#include <QObject>
#include <QString>

class QPushButton;

// The play/pause state of a teaching-media player: idle, playing or paused, and a button that
// always shows what a click will do (the play picture when idle or paused, the pause picture while
// playing). A click plays from idle, pauses while playing and resumes while paused; each step goes
// through the virtual operations, so a derived controller acts before this one announces it.
class AudioMediaPlayPauseControlUtil : public QObject
{
    Q_OBJECT
public:
    AudioMediaPlayPauseControlUtil() = default;

    virtual void onPlayButtonClicked();
    // Back to idle, without a signal.
    virtual void onFinished();
    virtual void onPlay();
    virtual void onPause();
    virtual void onResume();

    bool isPlaying() const { return m_isPlaying; }
    bool isPaused() const { return m_isPaused; }
    void setIsPlaying(bool value);
    void setIsPaused(bool value);
    // The button (not owned; may be null) and its two border images.
    void setPlayPauseButton(QPushButton* button, const QString& playImage, const QString& pauseImage);
    void makePlayButtonPauseStatus();

signals:
    void signal_onPlay();
    void signal_onPause();
    void signal_onResume();

protected:
    void makePlayButtonPlayStatus();

private:
    bool m_isPlaying = false;
    bool m_isPaused = false;
    QPushButton* m_playPauseButton = nullptr;
    QString m_playImage;
    QString m_pauseImage;
};

// The teaching-video players use the same state machine.
using MediaPlayPauseControlUtil = AudioMediaPlayPauseControlUtil;
