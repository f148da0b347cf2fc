#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

// One file found by FileListUtil::listFiles.
struct FileListEntry
{
    QString fileName; // name only, without folder
    QDateTime creationTime; // UTC; the birth time where the file system records it, else the last change
};

class FileListUtil
{
public:
    // Appends an entry for every file matching the wildcard path `pattern` (a folder joined with a
    // name pattern such as "norvale_*"); nothing when nothing matches or the folder is missing.
    static void listFiles(QVector<FileListEntry>& entries, const QString& pattern);
};
