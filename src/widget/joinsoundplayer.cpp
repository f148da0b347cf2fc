#include "widget/joinsoundplayer.h"

#include "widget/mediaplayerfactory.h"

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
        m_player = MediaPlayerFactory::create(this);
        // By name: Qt Multimedia loads with the first player (see src/CMakeLists.txt), and a
        // connection by member pointer would make the program link it.
        connect(m_player, SIGNAL(error(QMediaPlayer::Error)), this, SLOT(reportError()));
    }
    m_player->stop();
    m_player->setMedia(QUrl::fromLocalFile(filePath));
    m_player->setVolume(clampVolume(volume));
    m_player->play();
}

void MediaJoinSoundPlayer::reportError()
{
    qWarning().noquote() << "join sound:" << m_player->errorString();
}
