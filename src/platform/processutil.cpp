#include "platform/processutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>
#include <algorithm>
#include <csignal>
#include <cstdio>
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
    return QString::number(info.st_uid);
}
} // namespace

QString ProcessUtil::executablePath(qint64 pid)
{
    const QString link = QStringLiteral("%1/%2/exe").arg(QLatin1String(kProcDir)).arg(pid);
    QString target = QFileInfo(link).symLinkTarget();
    const QLatin1String deletedMark(" (deleted)");
    if (target.endsWith(deletedMark))
        target.chop(deletedMark.size());
    return target;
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
        if (ok && pid > 0)
            pids.append(pid);
    }
    std::sort(pids.begin(), pids.end());

    QList<QVariantMap> list;
    for (qint64 pid : qAsConst(pids)) {
        const QString pidText = QString::number(pid);
        const QString path = executablePath(pid);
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
    const qint64 ownPid = ::getpid();
    const QString ownPath = executablePath(ownPid);
    const QList<QVariantMap> list = getProcessList();
    const int index = findOtherInstance(list, ownPid, ownPath, QString::number(::geteuid()));
    if (index < 0)
        return 0;
    const qint64 pid = list.at(index).value(QStringLiteral("processId")).toLongLong();
    if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0)
        return 0; // gone already, or not ours to end
    qInfo("killOtherInstance: ended the older copy, pid:%lld", pid);
    return pid;
}
