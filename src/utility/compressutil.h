#pragma once

#include <QList>
#include <QString>
#include <zip.h>

// Zips files into one archive with minizip: one deflated entry per file, named by the file's bare name,
// without dates, extra fields or comments.
class CompressUtil
{
public:
    // Creates the archive at zipFilePath (a file of that name is replaced) and adds the files in order.
    // completeFiles, when given, receives the files whose whole content went into the archive; a file
    // that cannot be read leaves an empty entry and is not among them. False when there are no files,
    // the archive cannot be created or cannot be finished.
    static bool zipFiles(
        const QList<QString>& files, const QString& zipFilePath, QList<QString>* completeFiles = nullptr);
    // Adds one entry for the file; true when the entry was made and the whole file went into it.
    static bool AddFileToZip(const QString& filePath, zipFile zip);
    // Copies the file into the open entry in chunks; true when it was read to its end.
    static bool WriteFileContentToZip(const QString& filePath, zipFile zip);

    static constexpr int kChunkSize = 20480;
};
