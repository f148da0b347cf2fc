#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

namespace spdlog {
class logger;
}

// The action log: one comma-separated line per event of interest to the operator
// ("type,1,version,epoch ms + offset,name,info"). Writers may be called from any thread.
class ActionLog
{
public:
    enum ActionType
    {
        Error = 0,
        Normal = 1,
        Click = 2,
        Im = 3,
    };

    static ActionLog* instance();

    void ErrorInfo(const QString& actionName, const QString& actionInfo);
    void NormalInfo(const QString& actionName, const QString& actionInfo);
    void ClickInfo(const QString& actionName, const QString& actionInfo);
    void ImInfo(const QString& actionName, const QString& actionInfo);

    void setTimeOffset(qint64 offsetMs);
    qint64 timeOffset() const;

    // Starts a new action-log file (appending) and sets the time offset back to 0; called by the log
    // manager's rotation only. The previous file is closed once no writer uses it any more. A file
    // that cannot be opened keeps the previous one and its offset, and returns false. Until the
    // first file is open, entries go to stderr only.
    bool init(const QString& actionLogFilePath);
    // Path of the current action-log file; empty before the first rotation.
    QString currentFilePath() const;

    static QString actionTypeName(ActionType type);

    // Called after each entry written to a file with the bytes it took (the log manager counts
    // them against the log folder's cap); set once, before writers start.
    using WrittenHook = void (*)(qint64 bytes);
    void setWrittenHook(WrittenHook hook) { m_writtenHook = hook; }

private:
    ActionLog() = default;
    void writeAction(ActionType type, const QString& actionName, const QString& actionInfo);
    QString linePrefix(ActionType type) const;

    mutable std::mutex m_mutex; // guards the members below; held only to copy or swap them
    std::shared_ptr<spdlog::logger> m_logger;
    QString m_loggerName;
    qint64 m_timeOffset = 0;
    std::atomic<WrittenHook> m_writtenHook {nullptr};
};
