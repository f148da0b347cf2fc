/*
 * Reads a process's CPU time and memory from the text files Linux keeps under /proc, giving a
 * negative value when a file cannot be opened.
 */
#include "support/processstats.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <unistd.h>

namespace ProcessStats {

double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1.0;
    const QByteArray text = stat.readAll();
    // Fields after the command name (which may hold spaces) start after the last ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1.0;
    // The list begins at field 3 of the line, the state, so index 11 is field 14 and index 12 is
    // field 15.
    const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble(); // utime, stime
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

qint64 statusKiB(qint64 pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // From "VmRSS: 2048 kB" the trimmed rest splits into "2048" and "kB", and 2048 is
        // returned.
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

double residentMiB(qint64 pid)
{
    const qint64 kib = statusKiB(pid, "VmRSS:");
    return kib < 0 ? -1.0 : kib / 1024.0;
}

} // namespace ProcessStats
