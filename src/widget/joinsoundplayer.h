#pragma once

#include <QObject>
#include <QString>

class MediaPlayer;

// Plays the short sound of a member coming into or leaving the lesson: one file, once, at a volume
// in percent (kept within 0 to 100).
class JoinSoundPlayer
{
public:
    virtual ~JoinSoundPlayer() = default;
    virtual void play(const QString& filePath, int volume) = 0;

    static int clampVolume(int volume) { return volume < 0 ? 0 : (volume > 100 ? 100 : volume); }
};

// The player of the running program (the media module's). One player for every sound: a new sound
// replaces one that is still playing, so a burst of joins never stacks players.
class MediaJoinSoundPlayer : public QObject, public JoinSoundPlayer
{
    Q_OBJECT
public:
    explicit MediaJoinSoundPlayer(QObject* parent = nullptr);
    void play(const QString& filePath, int volume) override;

private:
    MediaPlayer* m_player = nullptr;
};
