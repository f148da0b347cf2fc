/*
 * Turns the configured cap into a share per log pair and a budget for the folder, and deletes old
 * files to meet that budget. With a cap of 32 MiB a pair's share is 4 MiB and the budget 20 MiB,
 * which leaves 12 MiB free for growth.
 */
#include "mgr/logfoldercap.h"

#include "utility/startupconfig.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace LogFolderCap {

qint64 maxFolderBytes()
{
    const qint64 bytes
        = StartupConfig::int64Value(QStringLiteral("log/max_folder_bytes"), kDefaultMaxFolderBytes);
    if (bytes <= 0)
        return kDefaultMaxFolderBytes;
    return qMax(bytes, kMinMaxFolderBytes);
}

qint64 pairBytes(qint64 maxFolderBytes)
{
    return maxFolderBytes / 8;
}

qint64 olderFilesBudget(qint64 maxFolderBytes)
{
    return maxFolderBytes - 3 * pairBytes(maxFolderBytes);
}

QStringList removeOldest(
    const QString& folder, qint64 budgetBytes, const QStringList& keep, QStringList* failed)
{
    // Hidden and system files count too; subfolders are neither counted nor entered.
    QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    qint64 total = 0;
    for (const QFileInfo& file : qAsConst(files))
        total += file.size();
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime aTime = a.lastModified();
        const QDateTime bTime = b.lastModified();
        return aTime != bTime ? aTime < bTime : a.fileName() < b.fileName();
    });
    QStringList removed;
    for (const QFileInfo& file : qAsConst(files)) {
        if (total <= budgetBytes)
            break;
        // Kept files stay in the total, so the result can remain above the budget when they alone
        // exceed it.
        if (keep.contains(file.fileName()))
            continue;
        if (QFile::remove(file.filePath())) {
            total -= file.size();
            removed.append(file.fileName());
        } else if (failed) {
            // The size of a file that could not be removed stays in the total, so newer files are
            // removed in its place.
            failed->append(file.fileName());
        }
    }
    return removed;
}

} // namespace LogFolderCap
