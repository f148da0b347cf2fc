/*
 * Creates the media player at the first sound and keeps it as a child object for later ones.
 */
#include "widget/joinsoundplayer.h"

#include "utility/widget/mediaplayer.h"
#include "widget/mediaplayerfactory.h"

#include <QFileInfo>
#include <QUrl>
#include <QtDebug>

MediaJoinSoundPlayer::MediaJoinSoundPlayer(QObject* parent)
    : QObject(parent)
{
}

void MediaJoinSoundPlayer::play(const QString& filePath, int volume)
{
    if (!QFileInfo::exists(filePath)) {
        qWarning().noquote() << "join sound missing:" << filePath;
        return;
    }
    if (!m_player) {
        m_player = MediaPlayerFactory::create(this);
        // The pointer stays null after a failed creation, so the next sound tries again.
        if (!m_player)
            return; // the reason is logged
        connect(m_player, &MediaPlayer::signal_error, this,
            [this] { qWarning().noquote() << "join sound:" << m_player->errorString(); });
    }
    m_player->stop();
    m_player->setMedia(QUrl::fromLocalFile(filePath));
    // Callers may pass any number: 130 plays at 100 and -5 at 0.
    m_player->setVolume(clampVolume(volume));
    m_player->play();
}
