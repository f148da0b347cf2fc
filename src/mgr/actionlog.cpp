/*
 * Turns events into comma-separated lines and appends them to the current log file, or sends them
 * to the console while no file is open. The public writers differ in the type they hand to
 * writeAction(), and ErrorInfo() also reports to the Qt log. Writer, path and offset are replaced
 * together under one mutex in init(); the other methods copy what they need out of it, so no line
 * is written while the mutex is held.
 */
#include "mgr/actionlog.h"

#include "mgr/logfilewriter.h"
#include "utility/constants.h"
#include "utility/logtext.h"

#include <QDateTime>
#include <QtDebug>
#include <spdlog/logger.h>

ActionLog* ActionLog::instance()
{
    static ActionLog* const log = new ActionLog; // never deleted: crash and exit paths still write
    return log;
}

void ActionLog::ErrorInfo(const QString& actionName, const QString& actionInfo)
{
    qCritical("actionError -> actionName:%s, actionInfo:%s", qUtf8Printable(actionName),
        qUtf8Printable(actionInfo));
    writeAction(Error, actionName, actionInfo);
}

void ActionLog::NormalInfo(const QString& actionName, const QString& actionInfo)
{
    writeAction(Normal, actionName, actionInfo);
}

void ActionLog::ClickInfo(const QString& actionName, const QString& actionInfo)
{
    writeAction(Click, actionName, actionInfo);
}

void ActionLog::ImInfo(const QString& actionName, const QString& actionInfo)
{
    writeAction(Im, actionName, actionInfo);
}

void ActionLog::setTimeOffset(qint64 offsetMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timeOffset = offsetMs;
}

qint64 ActionLog::timeOffset() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timeOffset;
}

bool ActionLog::init(const QString& actionLogFilePath)
{
    // Opened before the mutex is taken, so writers are not held up while the file is being opened.
    std::shared_ptr<spdlog::logger> logger = LogFileWriter::openAppending(actionLogFilePath);
    if (!logger)
        return false; // the previous file stays current
    // The old writer is released here; a writer that copied it before the swap finishes its line
    // through its own reference, and the file closes with the last one.
    std::lock_guard<std::mutex> lock(m_mutex);
    // The old writer moves into the local, which is declared before the lock and so destroyed
    // after it: if this was the last reference, the file closes with the mutex already free.
    m_logger.swap(logger);
    m_loggerName = actionLogFilePath;
    m_timeOffset = 0;
    return true;
}

QString ActionLog::currentFilePath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loggerName;
}

QString ActionLog::actionTypeName(ActionType type)
{
    switch (type) {
    case Error:
        return QStringLiteral("error");
    case Normal:
        return QStringLiteral("normal");
    case Click:
        return QStringLiteral("click");
    case Im:
        return QStringLiteral("im");
    }
    return QString();
}

QString ActionLog::linePrefix(ActionType type) const
{
    // The offset may be negative: a clock of 1000000 with an offset of -2500 gives 997500 in the
    // line.
    const qint64 now = QDateTime::currentMSecsSinceEpoch() + timeOffset();
    return actionTypeName(type) + QStringLiteral(",1,") + QLatin1String(APP_VERSION) + QLatin1Char(',')
        + QString::number(static_cast<quint64>(now)) + QLatin1Char(',');
}

void ActionLog::writeAction(ActionType type, const QString& actionName, const QString& actionInfo)
{
    std::shared_ptr<spdlog::logger> logger;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        logger = m_logger;
    }
    // Built outside the locked block because linePrefix() takes the same non-recursive mutex
    // through timeOffset(); calling it under the lock would deadlock.
    const QByteArray line
        = (linePrefix(type) + actionName + QLatin1Char(',') + LogText::maskSecrets(actionInfo)).toUtf8();
    if (logger) {
        LogFileWriter::write(*logger, line);
        // Loaded once, so the pointer tested is the pointer called.
        if (WrittenHook hook = m_writtenHook.load())
            hook(line.size() + 2);
    } else
        LogFileWriter::writeConsole(line); // before the first rotation: the console only, no file
}
