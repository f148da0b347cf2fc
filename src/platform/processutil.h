#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// The process list and the single-instance rule, read from /proc.
class ProcessUtil
{
public:
    // One record per running process, in ascending process id order:
    //   "processName" the executable's file name (from /proc/<pid>/exe, else the kernel's short name)
    //   "processId"   the process id in decimal
    //   "processPath" the executable's full path; empty when it cannot be read (other users' processes)
    //   "userId"      the id of the user the process runs as, in decimal
    // When /proc cannot be read the list is empty and a line says so on the standard output.
    QList<QVariantMap> getProcessList();

    // Ends (SIGTERM) the first other process that runs this program: the same executable path and
    // the same user. A copy that cannot be signalled is skipped; nothing waits for it to go away.
    // Returns the id of the process that was signalled, or 0.
    qint64 killOtherInstance();

    // The record that killOtherInstance would end in `list`, or -1. Exposed for the rule alone.
    static int findOtherInstance(
        const QList<QVariantMap>& list, qint64 ownPid, const QString& ownPath, const QString& ownUserId);

    // The executable path of a process as /proc shows it, without the " (deleted)" mark of a
    // replaced file; empty when it cannot be read.
    static QString executablePath(qint64 pid);
};
