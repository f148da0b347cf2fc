/*
 * Packs files into a new zip archive through minizip and reports which of them went in whole.
 * zipFiles opens and closes the archive, AddFileToZip opens and closes an entry in it, and
 * WriteFileContentToZip fills that entry. The archive has one open entry at a time, so an entry
 * must be closed before the next is begun. A file that fails is logged and passed over, and the
 * rest are still tried.
 */
#include "utility/compressutil.h"

#include <QFile>
#include <QFileInfo>
#include <QtDebug>

bool CompressUtil::zipFiles(
    const QList<QString>& files, const QString& zipFilePath, QList<QString>* completeFiles)
{
    if (completeFiles)
        completeFiles->clear();
    if (files.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(zipFilePath);
    zipFile zip = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
    if (!zip) {
        qCritical("create zip file:%s failed", qUtf8Printable(zipFilePath));
        return false;
    }
    for (const QString& file : files) {
        // The file is added first, so this works without completeFiles too. A failure does not
        // change the return value: of three files with one unreadable, completeFiles gets two and
        // the result can still be true.
        if (AddFileToZip(file, zip) && completeFiles)
            completeFiles->append(file);
    }
    // Closing writes the archive's central directory, which readers need to find the entries. If
    // that fails, the files counted as complete so far are taken back.
    if (zipClose(zip, nullptr) != ZIP_OK) {
        qCritical("close zip file:%s failed", qUtf8Printable(zipFilePath));
        if (completeFiles)
            completeFiles->clear();
        return false;
    }
    return true;
}

bool CompressUtil::AddFileToZip(const QString& filePath, zipFile zip)
{
    qInfo("AddFileToZip:%s", qUtf8Printable(filePath));
    if (filePath.isEmpty() || !zip)
        return false;
    // The folder is dropped, so "a/log.txt" and "b/log.txt" both give an entry named "log.txt".
    const QString fileName = QFileInfo(filePath).fileName();
    qInfo("strFileName:%s", qUtf8Printable(fileName));
    zip_fileinfo info {}; // no date, no attributes
    // Sizes that do not fit the 32-bit fields of a plain entry need the Zip64 form, chosen before
    // any data is written: 4294967294 bytes gives 0, 4294967295 gives 1.
    const int large = QFileInfo(filePath).size() >= 0xffffffffLL ? 1 : 0;
    if (zipOpenNewFileInZip64(zip, QFile::encodeName(fileName).constData(), &info, nullptr, 0, nullptr, 0,
            nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, large)
        != ZIP_OK) {
        qCritical("open zip entry:%s failed", qUtf8Printable(fileName));
        return false;
    }
    // The result is kept and not returned at once, because the entry has to be closed even after a
    // failed copy.
    const bool complete = WriteFileContentToZip(filePath, zip);
    if (zipCloseFileInZip(zip) != ZIP_OK) {
        qCritical("close zip entry:%s failed", qUtf8Printable(fileName));
        return false;
    }
    return complete;
}

bool CompressUtil::WriteFileContentToZip(const QString& filePath, zipFile zip)
{
    qInfo("WriteFileContentToZip:%s", qUtf8Printable(filePath));
    QFile file(filePath);
    // Only regular files: opening a pipe or device found in the folder could block the GUI thread.
    if (!QFileInfo(filePath).isFile() || !file.open(QIODevice::ReadOnly)) {
        qCritical("open file:%s failed", qUtf8Printable(filePath));
        return false;
    }
    // The buffer needs no initial content, since only the bytes just read are written. A file of
    // 50000 bytes takes reads of 20480, 20480 and 9040, then one of 0 that ends the loop.
    QByteArray chunk(kChunkSize, Qt::Uninitialized);
    while (true) {
        const qint64 count = file.read(chunk.data(), chunk.size());
        if (count < 0) {
            qCritical("ferror");
            return false;
        }
        if (count == 0)
            return true; // end of file
        if (zipWriteInFileInZip(zip, chunk.constData(), static_cast<unsigned>(count)) != ZIP_OK) {
            qCritical("write zip entry for:%s failed", qUtf8Printable(filePath));
            return false;
        }
    }
}
