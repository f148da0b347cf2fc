/*
 * Moves the live engine's logging to a new file after copying the current one, and forwards the
 * classroom's calls to the engine held by ZoStrovaMgr. That engine is looked up on every call,
 * never kept; without one, a call does nothing or returns an empty string or an error code. run()
 * reaches the engine only through the ClassroomEngine interface.
 */
#include "session/classroomengine.h"

#include "live/liveengine.h"
#include "live/zoliveresult.h"
#include "mgr/zostrovamgr.h"
#include "utility/pathutil.h"

#include <QFile>
#include <QtDebug>

LiveEngineLogCopy LiveEngineLogCopy::run(
    ClassroomEngine& engine, const QString& logFolder, const QDateTime& now)
{
    LiveEngineLogCopy result;
    const QString folder = engine.logDir();
    const QString name = engine.logFileName();
    if (!folder.isEmpty() && !name.isEmpty()) {
        result.source = PathUtil::joinPath(folder, name);
        result.copy = PathUtil::joinPath(logFolder, QStringLiteral("norvale_") + name);
        // QFile::copy() does not overwrite, so a file already at the target makes this fail. That
        // is logged and does not stop the switch below.
        result.copied = QFile::copy(result.source, result.copy);
        if (result.copied)
            qInfo().noquote() << "live engine log copied to" << result.copy;
        else
            qWarning().noquote() << "live engine log not copied:" << result.source << "->" << result.copy;
    } else {
        qWarning("live engine reports no log file; nothing to copy");
    }
    // The milliseconds keep two runs on one day from sharing a name.
    result.newFileName = QStringLiteral("agora_%1_%2.log")
                             .arg(now.toString(QStringLiteral("yyyy-MM-dd")))
                             .arg(now.toMSecsSinceEpoch());
    // Comes after the copy, because the folder and name read above describe the file in use until
    // this call. It runs even when nothing was copied.
    engine.setLogFile(logFolder, result.newFileName);
    return result;
}

namespace {
LiveEngine* liveEngine(const char* what)
{
    LiveEngine* engine = ZoStrovaMgr::instance()->engine();
    if (!engine)
        qWarning("no live engine: %s skipped", what);
    return engine;
}
} // namespace

void LiveClassroomEngine::leaveChannel()
{
    if (LiveEngine* engine = liveEngine("leaving the media channel"))
        engine->leaveChannel();
}

int LiveClassroomEngine::setVideoProfile(int profile)
{
    LiveEngine* engine = liveEngine("the video profile");
    return engine ? engine->setVideoProfile(profile) : ZoLiveResult::NotInitialized;
}

QString LiveClassroomEngine::logDir() const
{
    LiveEngine* engine = liveEngine("the engine log");
    return engine ? engine->logDir() : QString();
}

QString LiveClassroomEngine::logFileName() const
{
    // Skips the logging helper: run() asks for logDir() first, which has already logged a missing
    // engine.
    LiveEngine* engine = ZoStrovaMgr::instance()->engine();
    return engine ? engine->logFileName() : QString();
}

void LiveClassroomEngine::setLogFile(const QString& folder, const QString& fileName)
{
    if (LiveEngine* engine = liveEngine("the new engine log file"))
        engine->setLogFile(folder, fileName);
}
