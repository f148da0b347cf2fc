/*
 * Copies the live engine's current log into the log folder, then points the engine at a new,
 * time-stamped file there. The old folder and name are read first, before setLogFile replaces
 * them.
 */
#include "widget/classroomengine.h"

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
        // QFile::copy does not overwrite, so an existing file of that name leaves copied false;
        // the engine still gets its new log file below.
        result.copied = QFile::copy(result.source, result.copy);
        if (result.copied)
            qInfo().noquote() << "live engine log copied to" << result.copy;
        else
            qWarning().noquote() << "live engine log not copied:" << result.source << "->" << result.copy;
    } else {
        qWarning("live engine reports no log file; nothing to copy");
    }
    result.newFileName = QStringLiteral("agora_%1_%2.log")
                             .arg(now.toString(QStringLiteral("yyyy-MM-dd")))
                             .arg(now.toMSecsSinceEpoch());
    engine.setLogFile(logFolder, result.newFileName);
    return result;
}
