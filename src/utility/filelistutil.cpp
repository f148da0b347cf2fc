/*
 * Lists the files of one folder that match a wildcard path, leaving the matching to QDir.
 */
#include "utility/filelistutil.h"

#include <QDir>
#include <QFileInfo>

void FileListUtil::listFiles(QVector<FileListEntry>& entries, const QString& pattern)
{
    const QFileInfo patternInfo(pattern);
    const QDir dir = patternInfo.dir();
    if (!dir.exists())
        return;
    // Hidden and system files are included, and the order is unspecified, so a caller that needs
    // one must sort.
    const QFileInfoList found = dir.entryInfoList(
        QStringList {patternInfo.fileName()}, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& info : found) {
        QDateTime created = info.birthTime();
        if (!created.isValid())
            created = info.lastModified();
        entries.append(FileListEntry {info.fileName(), created.toUTC()});
    }
}
