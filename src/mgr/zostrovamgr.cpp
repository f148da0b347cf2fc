/*
 * Brings up the live engine and gives other code access to its device manager, mixer and
 * messenger. init obtains the engine and has to run first; if that fails, the accessors return
 * null and initVolume does nothing. The volume multiple is kept in the settings as a small JSON
 * text, written by storeVolumeMultiple and read back within its limits by readVolumeMultiple.
 */
#include "mgr/zostrovamgr.h"

#include "live/liveengine.h"
#include "live/zoliveutils.h"
#include "mgr/actionlog.h"
#include "mgr/minidumpmgr.h"
#include "utility/jsonutil.h"
#include "utility/pathutil.h"
#include "utility/settingsutil.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

namespace {
const char* const kVolumeKey = "enhance/multiple";

void logNormalHook(const QString& name, const QString& info)
{
    ActionLog::instance()->NormalInfo(name, info);
}

void logErrorHook(const QString& name, const QString& info)
{
    ActionLog::instance()->ErrorInfo(name, info);
}
} // namespace

ZoStrovaMgr* ZoStrovaMgr::instance()
{
    static ZoStrovaMgr manager;
    return &manager;
}

void ZoStrovaMgr::init(ZoLiveInitParams& params)
{
    ZoLiveUtils* utils = ZoLiveUtils::instance();
    // The log hooks and parameters are set before LiveEngine::instance() is called, so they are
    // already in place while the engine loads.
    utils->setLogNormalFunc(&logNormalHook);
    utils->setLogErrorFunc(&logErrorHook);
    utils->setInitParams(params);
    m_engine = LiveEngine::instance();
    if (!m_engine) {
        // The module is missing or cannot load (logged with the reason): no sound or video, while
        // the rest of the lesson goes on, as with an engine that found no devices.
        ActionLog::instance()->ErrorInfo(QStringLiteral("live_engine_unavailable"), LiveEngine::loadError());
        return;
    }
    // The flag keeps a repeated init from connecting again, which would run the lambda twice for
    // each change of log file.
    if (!m_logFileFollowed) {
        // A crash copies the engine's current log beside the dump.
        QObject::connect(m_engine, &LiveEngine::signal_logFileChanged, m_engine,
            [](const QString& folder, const QString& fileName) {
                MiniDumpMgr::setEngineLogFile(folder, fileName);
            });
        m_logFileFollowed = true;
    }
    // The date makes the name readable, and the milliseconds since 1970 keep several starts on one
    // day apart.
    const QString fileName = QStringLiteral("video_%1_%2.log")
                                 .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))
                                 .arg(QDateTime::currentMSecsSinceEpoch());
    qInfo().noquote() << "live engine log file:" << fileName;
    // Comes after the connection above, so a file change reported by this call is not missed, and
    // before start, so the log is set when the engine begins to run.
    m_engine->setLogFile(PathUtil::getLogDir(), fileName);
    m_engine->start();
    initVolume();
}

void ZoStrovaMgr::initVolume()
{
    if (!m_engine)
        return;
    m_engine->setVolumeMultiple(readVolumeMultiple());
}

DeviceManager* ZoStrovaMgr::deviceManager() const
{
    return m_engine ? m_engine->deviceManager() : nullptr;
}

AudioMixer* ZoStrovaMgr::audioMixer() const
{
    return m_engine ? m_engine->audioMixer() : nullptr;
}

StreamMessenger* ZoStrovaMgr::streamMessenger() const
{
    return m_engine ? m_engine->streamMessenger() : nullptr;
}

int ZoStrovaMgr::readVolumeMultiple()
{
    const QString text = SettingsUtil::value(QLatin1String(kVolumeKey), QString()).toString();
    if (text.isEmpty()) {
        qWarning() << "no jsonMulInfo";
        return kMinVolumeMultiple;
    }
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        // At most 256 characters of the damaged text are logged, however long the setting is.
        qCritical("parse json error:%d, json:%s", int(error.error), qUtf8Printable(text.left(256)));
        return kMinVolumeMultiple;
    }
    EnhanceMul stored;
    // If readInt finds no usable number and stores nothing, this 0 goes through the range check
    // below like any other value.
    stored.number = 0;
    JsonUtil::readInt(document.object().value(QStringLiteral("number")), stored.number);
    if (stored.number < kMinVolumeMultiple || stored.number > kMaxVolumeMultiple) {
        // Only the slider writes the value; anything else is kept within the slider's range.
        qWarning(
            "volume multiple %d is out of %d to %d", stored.number, kMinVolumeMultiple, kMaxVolumeMultiple);
        return stored.number < kMinVolumeMultiple ? kMinVolumeMultiple : kMaxVolumeMultiple;
    }
    return stored.number;
}

void ZoStrovaMgr::storeVolumeMultiple(int n)
{
    // For n = 3 the stored text is {"number":3}. The key must match the one readVolumeMultiple
    // looks up; the limits are applied there, on reading.
    QJsonObject object;
    object.insert(QStringLiteral("number"), n);
    SettingsUtil::setValue(
        QLatin1String(kVolumeKey), QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}
