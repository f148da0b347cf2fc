/*
 * Reads /proc to list the running processes and to end another copy of this program. Both tasks
 * take a process's executable from its exe link with the deleted mark cut off, so a copy whose
 * file was replaced on disk still compares equal. Ending a copy gathers just the matching
 * processes, in the record form of the list, sorts them and leaves the choice to
 * findOtherInstance(). A process can end between two reads, so a failed read gives an empty value
 * and the scan goes on.
 */
#include "platform/processutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {
const char* const kProcDir = "/proc";

QString shortProcessName(const QString& pidText)
{
    QFile comm(QStringLiteral("%1/%2/comm").arg(QLatin1String(kProcDir), pidText));
    if (!comm.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

QString processUserId(const QString& pidText)
{
    struct stat info
    {
    };
    const QByteArray path = QFile::encodeName(QStringLiteral("%1/%2").arg(QLatin1String(kProcDir), pidText));
    if (::stat(path.constData(), &info) != 0)
        return QString();
    // The owner of the /proc/<pid> folder stands for the user of the process.
    return QString::number(info.st_uid);
}

// The executable path of a process as /proc shows it (" (deleted)" kept), in bytes; empty when it
// cannot be read. Raw calls: the single-instance scan runs on the start-up path and reads one link
// per process, and compares it with its own through the same reading.
QByteArray executableLink(const char* pidText)
{
    char link[300];
    std::snprintf(link, sizeof link, "%s/%s/exe", kProcDir, pidText);
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof target);
    // readlink() cuts a long target without an error and adds no NUL. A result that fills the
    // buffer may therefore be incomplete and counts as unreadable, and the length has to be passed
    // on below.
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof target))
        return QByteArray();
    return QByteArray(target, static_cast<int>(length));
}

QByteArray withoutDeletedMark(QByteArray path)
{
    // The kernel appends this mark once the file is unlinked: "/opt/app/client (deleted)" becomes
    // "/opt/app/client".
    static const QByteArray deletedMark(" (deleted)");
    if (path.endsWith(deletedMark))
        path.chop(deletedMark.size());
    return path;
}
} // namespace

QString ProcessUtil::executablePath(qint64 pid)
{
    return QFile::decodeName(withoutDeletedMark(executableLink(QByteArray::number(pid).constData())));
}

QList<QVariantMap> ProcessUtil::getProcessList()
{
    const QDir proc {QString::fromLatin1(kProcDir)};
    if (!proc.exists() || !proc.isReadable()) {
        fputs("创建进行快照失败\n", stdout);
        fflush(stdout);
        return {};
    }
    QList<qint64> pids;
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok, 10);
        // Folders of /proc that are not processes, such as "sys" or "bus", fail the conversion.
        if (ok && pid > 0)
            pids.append(pid);
    }
    // entryList() sorts by name, which puts "10" before "9"; this restores numeric order.
    std::sort(pids.begin(), pids.end());

    QList<QVariantMap> list;
    for (qint64 pid : qAsConst(pids)) {
        const QString pidText = QString::number(pid);
        const QString path = executablePath(pid);
        // The link is unreadable for kernel threads and, as a rule, for other users' processes.
        // The kernel's short name is cut to 15 characters, so it serves only as the fallback.
        QString name = path.isEmpty() ? shortProcessName(pidText) : QFileInfo(path).fileName();
        const QString userId = processUserId(pidText);
        if (name.isEmpty() && userId.isEmpty())
            continue; // ended while we were looking
        QVariantMap record;
        record.insert(QStringLiteral("processName"), name);
        record.insert(QStringLiteral("processId"), pidText);
        record.insert(QStringLiteral("processPath"), path);
        record.insert(QStringLiteral("userId"), userId);
        list.append(record);
    }
    return list;
}

int ProcessUtil::findOtherInstance(
    const QList<QVariantMap>& list, qint64 ownPid, const QString& ownPath, const QString& ownUserId)
{
    // An empty path would equal that of every record whose link could not be read, and an
    // unrelated process would be chosen.
    if (ownPath.isEmpty())
        return -1;
    const QString ownPidText = QString::number(ownPid);
    for (int i = 0; i < list.size(); ++i) {
        const QVariantMap& record = list.at(i);
        if (record.value(QStringLiteral("processId")).toString() == ownPidText)
            continue;
        if (record.value(QStringLiteral("processPath")).toString() != ownPath)
            continue;
        if (record.value(QStringLiteral("userId")).toString() != ownUserId)
            continue;
        return i;
    }
    return -1;
}

qint64 ProcessUtil::killOtherInstance()
{
    // findOtherInstance over the processes that run this program, without building the whole
    // process list: only the executable links are read, and a process's owner only when its link
    // matches.
    const qint64 ownPid = ::getpid();
    const QString ownPath = executablePath(ownPid);
    // Links are compared as raw bytes, which spares decoding one path per process.
    const QByteArray ownLink = QFile::encodeName(ownPath);
    if (ownLink.isEmpty())
        return 0;
    DIR* proc = ::opendir(kProcDir);
    if (!proc) {
        fputs("创建进行快照失败\n", stdout);
        fflush(stdout);
        return 0;
    }
    QList<QVariantMap> copies; // ordered by process id, as the list's order would give
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long long candidate = std::strtoll(entry->d_name, &end, 10);
        // A name without leading digits gives 0, and one with other characters after the digits
        // leaves end before the NUL; both are passed over, as is this process.
        if (candidate <= 0 || *end != '\0' || candidate == ownPid)
            continue;
        if (withoutDeletedMark(executableLink(entry->d_name)) != ownLink)
            continue;
        const QString pidText = QString::number(candidate);
        QVariantMap record;
        record.insert(QStringLiteral("processId"), pidText);
        // ownPath can stand in for the path read, since the links were just found equal.
        record.insert(QStringLiteral("processPath"), ownPath);
        record.insert(QStringLiteral("userId"), processUserId(pidText));
        copies.append(record);
    }
    ::closedir(proc);
    // readdir() promises no order. The ids are compared as numbers, so 950 comes before 1200,
    // where a text comparison would turn them round; the lowest id is then the one found.
    std::sort(copies.begin(), copies.end(), [](const QVariantMap& a, const QVariantMap& b) {
        return a.value(QStringLiteral("processId")).toLongLong()
            < b.value(QStringLiteral("processId")).toLongLong();
    });
    // The effective user id is the one to compare, because /proc/<pid> normally belongs to the
    // effective user of its process.
    const int found = findOtherInstance(copies, ownPid, ownPath, QString::number(::geteuid()));
    const qint64 pid = found < 0 ? 0 : copies.at(found).value(QStringLiteral("processId")).toLongLong();
    if (pid == 0)
        return 0;
    if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0)
        return 0; // gone already, or not ours to end
    qInfo("killOtherInstance: ended the older copy, pid:%lld", pid);
    return pid;
}
