#include "mgr/actionlog.h"

#include "utility/constants.h"

#include <QDateTime>
#include <QFile>
#include <QtDebug>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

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
    std::shared_ptr<spdlog::logger> logger;
    try {
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(
            QFile::encodeName(actionLogFilePath).toStdString(), false);
        logger = std::make_shared<spdlog::logger>(actionLogFilePath.toStdString(), std::move(sink));
        logger->set_level(spdlog::level::debug);
        logger->set_pattern("%v", spdlog::pattern_time_type::local);
        logger->flush_on(spdlog::level::debug);
    } catch (const std::exception& error) {
        fprintf(stderr, "cannot open action log %s: %s\n", qUtf8Printable(actionLogFilePath), error.what());
        return false;
    }
    // The old logger is released here; a writer that copied it before the swap finishes its line
    // through its own reference, and the file closes with the last one.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logger = std::move(logger);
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
    if (!logger)
        return; // before the first rotation entries have nowhere to go
    const QByteArray line = (linePrefix(type) + actionName + QLatin1Char(',') + actionInfo).toUtf8();
    logger->info(spdlog::string_view_t(line.constData(), static_cast<size_t>(line.size())));
}
