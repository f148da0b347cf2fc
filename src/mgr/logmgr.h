#pragma once

#include "mgr/singletonmgrbase.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <memory>
#include <mutex>

namespace spdlog {
class logger;
}

// Writes every Qt log record of every thread as one line into the current log file of the log
// folder, and names the log file pairs ("norvale_<version>_<possible id>_<date>.<index>.log" and the
// same base with ".action.log"). A new pair is opened by each rotation; before the first one
// records go to stderr only.
//
// Line: "<epoch ms> <yyyyMMdd hh:mm:ss.zzz at UTC+8> - <tag> - <thread id> - <function>:<line> -
// <message>", each line followed by LF, CR, LF in the file. Debug records are also written to stderr.
// The value of every secret "name=value" in a message is masked (LogText::maskSecrets), Qt's own
// messages included.
//
// The log folder is capped (LogFolderCap): once the current pair (log and action log together) has
// taken its share of the cap, the next pair is opened, after the folder's oldest files beyond the
// cap's room for it were removed.
class LogMgr : public SingletonMgrBase
{
    Q_OBJECT
public:
    LogMgr() = default;
    ~LogMgr() override;

    static LogMgr* instance();

    // Installs the message handler; calling it again changes nothing.
    void init() override;

    static void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    void writeRecord(int type, const QMessageLogContext& context, const QString& message);

    // Opens the next pair of the day in the log folder and makes it current, then starts the action
    // log's file of the pair. A log file that cannot be opened keeps the previous pair current and
    // returns false. The previous files are closed once no thread writes to them any more. The oldest
    // files of the folder beyond its cap are removed first.
    bool rotateLogFiles();

    // Bare names (no folder) of the current pair; empty before the first rotation.
    QString getLogFileName() const;
    QString getActionLogFileName() const;

    // The line of one record, without its line end.
    static QString formatRecord(int type, const QMessageLogContext& context, const QString& message);
    static QString levelTag(int type);
    // The function text cut before its first "(".
    static QString trimFunctionName(const QString& function);
    // The base name of the next pair for date ("yyyy-MM-dd"): one index above the highest index of
    // that date's files in the log folder that were not uploaded, 0 when there are none.
    static QString nextLogBaseName(const QString& date);
    static QString makeLogBaseName(int index, const QString& date);
    // The pair index in a log or action-log file name; -1 when there is none.
    static int parseLogIndex(const QString& fileName);

private:
    // Counts bytes written to the current pair; rotates (from whichever thread wrote) once the pair
    // has taken its share of the folder's cap.
    void noteWritten(qint64 bytes);
    static void noteActionLogWritten(qint64 bytes);
    bool rotateHoldingLock();

    std::mutex m_rotationMutex; // one rotation at a time
    std::atomic<qint64> m_pairBytes {0};
    std::atomic<qint64> m_maxFolderBytes {0}; // 0 before the first rotation: nothing to cap yet
    mutable std::mutex m_mutex; // guards the members below; held only to copy or swap them
    std::shared_ptr<spdlog::logger> m_logger;
    QString m_logFileName;
    QString m_actionLogFileName;
    bool m_handlerInstalled = false; // GUI thread only
};
