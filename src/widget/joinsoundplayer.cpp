#include "widget/joinsoundplayer.h"

#include <QFileInfo>
#include <QMediaPlayer>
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
        m_player = new QMediaPlayer(this);
        connect(m_player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
            [this](
                QMediaPlayer::Error) { qWarning().noquote() << "join sound:" << m_player->errorString(); });
    }
    m_player->stop();
    m_player->setMedia(QUrl::fromLocalFile(filePath));
    m_player->setVolume(clampVolume(volume));
    m_player->play();
}
