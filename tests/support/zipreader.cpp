/*
 * Walks a zip archive with minizip from the first entry to the last and reads each one whole into
 * memory.
 */
#include "support/zipreader.h"

#include <QFile>
#include <unzip.h>

namespace TestSupport {

QMap<QString, QByteArray> readZipEntries(const QString& zipPath)
{
    QMap<QString, QByteArray> entries;
    unzFile zip = unzOpen64(QFile::encodeName(zipPath).constData());
    if (!zip)
        return entries;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        QByteArray content;
        if (unzOpenCurrentFile(zip) == UNZ_OK) {
            char buffer[4096];
            int count;
            // Zero marks the end of the entry and a negative value an error; both end the loop and
            // keep what was read.
            while ((count = unzReadCurrentFile(zip, buffer, sizeof(buffer))) > 0)
                content.append(buffer, count);
            unzCloseCurrentFile(zip);
        }
        // An entry that cannot be opened is still listed, with empty content; a repeated name
        // replaces the earlier entry.
        entries.insert(QFile::decodeName(name), content);
    }
    unzClose(zip);
    return entries;
}

} // namespace TestSupport
