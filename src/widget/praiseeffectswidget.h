#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class MediaPlayer;
class QPropertyAnimation;

namespace Ui {
class PraiseEffectsWidget;
}

// The praise effect over the classroom window: a trophy animated in 72 frames, then its flight
// towards the praised member's video tile, after which the overlay closes (signal_close). A praise
// sound plays from the start. The overlay is a child of the classroom window covering all of it and
// passing clicks through; its owner shows it and waits for signal_close, then deletes it; the
// sound's player belongs to the overlay and goes with it.
class PraiseEffectsWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFrameCount = 72;
    static constexpr int kFrameIntervalMs = 41;
    static constexpr int kFlightStartMs = 3000;
    static constexpr int kFlightMs = 600;

    // Starts the frames, the timer of the flight and the sound. parent: the classroom window, which
    // the overlay covers (a maximised one gets the larger trophy).
    explicit PraiseEffectsWidget(QWidget* parent = nullptr);
    ~PraiseEffectsWidget() override;

    // The tile the trophy flies to; without one (or when it is gone by then) the overlay closes
    // when the flight would start.
    void setTargetWidget(QWidget* target);
    QWidget* targetWidget() const { return m_target; }

    // The praise sound beside the program: "audioTest/praiseSoundEffect.wav" in its folder.
    static QString getSoundEffectFile();
    // The sound's volume for the master volume in percent: twice it, at most 100.
    static int soundVolumeFor(int masterVolume);

    // Places the trophy: 1.2 times as large over a maximised window, left of the middle and a third
    // of its height above it. The picture is the frames' (the argument is not used).
    void setGifImage(const QString& image);

    int frameNumber() const { return m_frame; }
    QLabel* trophyLabel() const;
    // The sound's player; null when the sound file or the media module is missing.
    MediaPlayer* soundPlayer() const { return m_player; }

signals:
    void signal_close();

public slots:
    // The next trophy frame; after the last one the frames stop there.
    void slot_imageToFlash();
    // The trophy flies to the target tile, and the overlay closes when it arrives.
    void slot_moveTrophy();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void playSound();

    Ui::PraiseEffectsWidget* ui;
    int m_frame = 0;
    bool m_enlarged = false;
    QPointer<QWidget> m_target;
    QTimer m_frameTimer;
    MediaPlayer* m_player = nullptr;
    QPropertyAnimation* m_flight = nullptr;
};
