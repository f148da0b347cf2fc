/*
 * Adds a sound file, played through the shared AgoraAudioMgr, to the two media controllers and
 * reads its length from a JSON answer. setAudioFile() stores the path and sends the length query,
 * whose answer goes through AvInfo::parseDurationMs() to onWholeDuation(). Play, pause and resume
 * go to the SoundFileMixing member first and then to the base class, which drives the local player
 * and the button. The finish arrives through the virtual onFinished(), where the mixing is stopped
 * before the state turns idle.
 */
#include "utility/widget/mediamixingcontrolutil.h"

#include "mgr/agoraaudiomgr.h"
#include "mgr/http/httpmgr.h"
#include "mgr/http/networkreplyholder.h"
#include "mgr/singleton.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

namespace {
constexpr int kLogCut = 2048;

AgoraAudioMgr* mixer()
{
    return Singleton<AgoraAudioMgr>::instance();
}
} // namespace

// Writes *milliseconds only on success, so the caller's value survives a false return. For
// example, a duration of "12.5" gives 12500, and "1.5006" gives 1500.
bool AvInfo::parseDurationMs(const QString& response, int* milliseconds)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(response.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qCritical("parse json error:%d, json:%s", int(error.error), qUtf8Printable(response.left(kLogCut)));
        return false;
    }
    // object() is empty when the top level is an array, so that case ends at the check below too.
    const QJsonObject root = document.object();
    if (root.isEmpty()) {
        qCritical("root is empty");
        return false;
    }
    const QJsonValue formatValue = root.value(QStringLiteral("format"));
    if (!formatValue.isObject()) {
        qCritical("error formatJsonValue");
        return false;
    }
    const QJsonObject format = formatValue.toObject();
    if (format.isEmpty()) {
        qCritical("formatObj is empty");
        return false;
    }
    const QJsonValue duration = format.value(QStringLiteral("duration"));
    bool ok = false;
    // Only text is accepted: a duration given as a JSON number leaves ok false and is refused.
    const double seconds = duration.isString() ? duration.toString().toDouble(&ok) : 0.0;
    // A length that is not a number, negative or beyond what an int of milliseconds holds is wrong.
    if (!ok || !(seconds >= 0.0) || seconds * 1000.0 > double(INT_MAX)) {
        qCritical("duration is wrong");
        return false;
    }
    *milliseconds = int(seconds * 1000.0);
    qInfo("duration:%d", *milliseconds);
    return true;
}

// ---- SoundFileMixing ----

SoundFileMixing::~SoundFileMixing()
{
    if (m_reply) {
        qInfo("delete reply");
        delete m_reply.data();
    }
}

// Call it while no mixing started here is running: stop(true) names the file by the path stored at
// that moment.
NetWorkReplyHolder* SoundFileMixing::setAudioFile(const QString& audioUrl, const QString& audioFilePath)
{
    qInfo("setAudioFile audioUrl:%s, audioFilePath:%s", qUtf8Printable(audioUrl),
        qUtf8Printable(audioFilePath));
    m_audioUrl = audioUrl;
    m_audioFilePath = audioFilePath;
    // Without this, a late answer for the previous file could set the length of the new one.
    // Deleting also nulls the QPointer, so an empty url leaves no query behind.
    if (m_reply)
        delete m_reply.data();
    if (audioUrl.isEmpty())
        return nullptr;
    m_reply = HttpMgr::instance()->get(audioUrl + QStringLiteral("?avinfo"), {}, 0);
    return m_reply;
}

void SoundFileMixing::start()
{
    qInfo("onPlay, isOnlyLocalhasVoice:%d", m_isOnlyLocalhasVoice ? 1 : 0);
    if (m_audioFilePath.isEmpty()) {
        qCritical("audioFilePath is empty");
        return;
    }
    // The local-only choice is read here, so a change during a play counts from the next start().
    const int result = mixer()->startAudioMixing(m_audioFilePath, m_isOnlyLocalhasVoice, true, 1);
    if (result != 0)
        qCritical("startAudioMixing failed, ret:%d", result);
    m_bStartAudioMixing = true;
}

void SoundFileMixing::pause()
{
    qInfo("onPause");
    if (m_audioFilePath.isEmpty()) {
        qCritical("audioFilePath is empty");
        return;
    }
    mixer()->pauseAudioMixing();
}

void SoundFileMixing::resume()
{
    qInfo("onResume");
    if (m_audioFilePath.isEmpty()) {
        qCritical("audioFilePath is empty");
        return;
    }
    mixer()->resumeAudioMixing();
}

void SoundFileMixing::stop(bool byName)
{
    qInfo("onFinished");
    // The engine is shared, so a finish without a start of its own must not stop a mixing that
    // someone else began. A repeated stop ends here too.
    if (!m_bStartAudioMixing) {
        qWarning("bStartAudioMixing is not started");
        return;
    }
    if (byName)
        mixer()->stopAudioMixing(m_audioFilePath);
    else
        mixer()->stopAudioMixing();
    m_bStartAudioMixing = false;
}

// ---- AudioMediaWithAgoraMixingControlUtil ----

AudioMediaWithAgoraMixingControlUtil::AudioMediaWithAgoraMixingControlUtil()
{
    qInfo("ctor");
}

AudioMediaWithAgoraMixingControlUtil::~AudioMediaWithAgoraMixingControlUtil()
{
    qInfo("destructor");
}

void AudioMediaWithAgoraMixingControlUtil::setAudioFile(const QString& audioUrl, const QString& audioFilePath)
{
    // With an empty url there is no reply to connect, and the player's own length stays in use.
    if (NetWorkReplyHolder* reply = m_mixing.setAudioFile(audioUrl, audioFilePath))
        connect(reply, &NetWorkReplyHolder::signal_onSuccess, this,
            &AudioMediaWithAgoraMixingControlUtil::slot_onSuccess_getAvInfoFromQiNiu);
}

void AudioMediaWithAgoraMixingControlUtil::slot_onSuccess_getAvInfoFromQiNiu(QString response)
{
    qInfo("slot_onSuccess_getAvInfoFromQiNiu response:%s", qUtf8Printable(response.left(kLogCut)));
    int length = 0;
    // A refused answer leaves the length untouched, so slot_durationChanged() can still supply it.
    if (AvInfo::parseDurationMs(response, &length))
        onWholeDuation(length);
}

void AudioMediaWithAgoraMixingControlUtil::onFinished()
{
    m_mixing.stop(false);
    AudioMediaControlUtil::onFinished();
}

// An empty path is only logged by start(); the local player and the button go on as usual.
void AudioMediaWithAgoraMixingControlUtil::onPlay()
{
    m_mixing.start();
    AudioMediaControlUtil::onPlay();
}

void AudioMediaWithAgoraMixingControlUtil::onPause()
{
    m_mixing.pause();
    AudioMediaControlUtil::onPause();
}

void AudioMediaWithAgoraMixingControlUtil::onResume()
{
    m_mixing.resume();
    AudioMediaControlUtil::onResume();
}

// ---- MediaWithAgoraMixingControlUtil ----

MediaWithAgoraMixingControlUtil::MediaWithAgoraMixingControlUtil()
{
    qInfo("ctor");
}

MediaWithAgoraMixingControlUtil::~MediaWithAgoraMixingControlUtil()
{
    qInfo("destructor");
}

void MediaWithAgoraMixingControlUtil::setAudioFile(const QString& audioUrl, const QString& audioFilePath)
{
    if (NetWorkReplyHolder* reply = m_mixing.setAudioFile(audioUrl, audioFilePath))
        connect(reply, &NetWorkReplyHolder::signal_onSuccess, this,
            &MediaWithAgoraMixingControlUtil::slot_onSuccess_getAvInfoFromQiNiu);
}

void MediaWithAgoraMixingControlUtil::setIsOnlyLocalhasVoice(bool value)
{
    qInfo("setIsOnlyLocalhasVoice value:%d", value ? 1 : 0);
    m_mixing.setOnlyLocal(value);
}

void MediaWithAgoraMixingControlUtil::slot_onSuccess_getAvInfoFromQiNiu(QString response)
{
    qInfo("slot_onSuccess_getAvInfoFromQiNiu response:%s", qUtf8Printable(response.left(kLogCut)));
    int length = 0;
    if (AvInfo::parseDurationMs(response, &length))
        onWholeDuation(length);
}

// Reached from reset() through finishControls(), after the local player was stopped and before
// signal_onFinished.
void MediaWithAgoraMixingControlUtil::onFinished()
{
    m_mixing.stop(true);
    MediaControlUtil::onFinished();
}

void MediaWithAgoraMixingControlUtil::onPlay()
{
    m_mixing.start();
    MediaControlUtil::onPlay();
}

void MediaWithAgoraMixingControlUtil::onPause()
{
    m_mixing.pause();
    MediaControlUtil::onPause();
}

void MediaWithAgoraMixingControlUtil::onResume()
{
    m_mixing.resume();
    MediaControlUtil::onResume();
}
