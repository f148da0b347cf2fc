#pragma once

#include "utility/widget/mediacontrolutil.h"

#include <QPointer>
#include <QString>

class NetWorkReplyHolder;

// Reading the storage service's media description (the answer to a file URL + "?avinfo"):
// {"format": {"duration": "<seconds as decimal text>", ...}}. The length in milliseconds
// (truncated), or false with a critical log naming what was wrong.
namespace AvInfo {
bool parseDurationMs(const QString& response, int* milliseconds);
}

// A teaching sound file mixed into the live audio beside a muted local player (AgoraAudioMgr), and
// the query of its length. The part the two mixing controllers share.
class SoundFileMixing
{
public:
    ~SoundFileMixing();

    // Keeps both; a non-empty url asks url + "?avinfo" for the length and returns the request's
    // handle (owned here) for the caller to connect; null for an empty url. An earlier query is
    // dropped.
    NetWorkReplyHolder* setAudioFile(const QString& audioUrl, const QString& audioFilePath);
    void start();
    void pause();
    void resume();
    // Stops the mixing this object started: by its file name (refused while another file mixes)
    // when byName, else whatever the engine mixes.
    void stop(bool byName);

    void setOnlyLocal(bool onlyLocal) { m_isOnlyLocalhasVoice = onlyLocal; }
    bool onlyLocal() const { return m_isOnlyLocalhasVoice; }
    bool isStarted() const { return m_bStartAudioMixing; }
    QString audioFilePath() const { return m_audioFilePath; }
    QString audioUrl() const { return m_audioUrl; }

private:
    QString m_audioFilePath;
    QString m_audioUrl;
    QPointer<NetWorkReplyHolder> m_reply;
    bool m_isOnlyLocalhasVoice = false;
    bool m_bStartAudioMixing = false;
};

// A teaching-audio row's controller: the local player (muted by the row) runs the controls, the
// sound reaches the lesson through the engine's mixing; its finish stops whatever file the engine
// mixes.
class AudioMediaWithAgoraMixingControlUtil : public AudioMediaControlUtil
{
    Q_OBJECT
public:
    AudioMediaWithAgoraMixingControlUtil();
    ~AudioMediaWithAgoraMixingControlUtil() override;

    void setAudioFile(const QString& audioUrl, const QString& audioFilePath);
    void onFinished() override;
    void onPlay() override;
    void onPause() override;
    void onResume() override;
    const SoundFileMixing& mixing() const { return m_mixing; }

public slots:
    void slot_onSuccess_getAvInfoFromQiNiu(QString response);

private:
    SoundFileMixing m_mixing;
};

// A teaching-video window's controller: the video's separate sound file mixed beside the player,
// only for the own speaker when setIsOnlyLocalhasVoice(true); its finish stops only its own file.
class MediaWithAgoraMixingControlUtil : public MediaControlUtil
{
    Q_OBJECT
public:
    MediaWithAgoraMixingControlUtil();
    ~MediaWithAgoraMixingControlUtil() override;

    void setAudioFile(const QString& audioUrl, const QString& audioFilePath);
    void setIsOnlyLocalhasVoice(bool value);
    void onFinished() override;
    void onPlay() override;
    void onPause() override;
    void onResume() override;
    const SoundFileMixing& mixing() const { return m_mixing; }

public slots:
    void slot_onSuccess_getAvInfoFromQiNiu(QString response);

private:
    SoundFileMixing m_mixing;
};
