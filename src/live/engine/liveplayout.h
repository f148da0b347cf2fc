#pragma once

#include "live/engine/livepipeline.h"

#include <QString>
#include <QVector>

// What the speaker plays: every input is an interaudio channel (the test sound, the mixing file,
// one per member's sound) with its own volume, mixed and played on one sink. The inputs of a
// member are measured (signal_level).
class LivePlayout : public LivePipeline
{
    Q_OBJECT
public:
    struct Input
    {
        QString channel;
        double volume = 1.0;
        unsigned levelUid = 0; // 0: not measured
    };

    explicit LivePlayout(QObject* parent = nullptr);

    // Takes sink (the speaker's element); plays inputs until stop() or the next start().
    bool start(GstElement* sink, const QVector<Input>& inputs);
    void setVolume(const QString& channel, double volume);
    QVector<Input> inputs() const { return m_inputs; }

signals:
    void signal_level(unsigned uid, int volume);

protected:
    bool takeElementMessage(GstMessage* message) override;

private:
    QVector<Input> m_inputs;
};

// Plays a sound file into interaudio channels (the playout's, the microphone's sent mix), paced by
// the clock, a number of times (-1: for ever). signal_endOfStream after the last time.
class LiveFilePlayer : public LivePipeline
{
    Q_OBJECT
public:
    explicit LiveFilePlayer(const QString& name, QObject* parent = nullptr);

    bool start(const QString& filePath, const QStringList& channels, double volume, int cycles);
    bool pause();
    bool resume();
    bool isPaused() const { return m_paused; }
    void setVolume(double volume);
    // Milliseconds into the file; -1 when not playing.
    qint64 positionMs() const;

signals:
    void signal_finished();

private:
    void onEndOfStream();

    int m_cyclesLeft = 0;
    bool m_paused = false;
};
