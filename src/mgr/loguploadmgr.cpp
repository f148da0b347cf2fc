/*
 * Collects the recent log files into one zip archive and uploads it after a login, a classroom
 * close or the close of the main app. The three trigger slots all lead to startUploading(), which
 * rotates the logs, removes old archives, filters the folder listing, zips the result and hands it
 * to upload(). The outcome arrives later in one of the two upload slots, which work on
 * uploadHolder and uploadFiles; these two members change together and describe one request at a
 * time. A file counts as sent only once it is renamed, so whatever fails before that leaves it to
 * a later pass.
 */
#include "mgr/loguploadmgr.h"

#include "biz/httpapi/studentapis.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/logmgr.h"
#include "mgr/minidumpmgr.h"
#include "mgr/signalqueuemgr.h"
#include "utility/compressutil.h"
#include "utility/constants.h"
#include "utility/pathutil.h"
#include "utility/possibleidutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

void LogUploadMgr::init()
{
    SignalQueueMgr* hub = Singleton<SignalQueueMgr>::instance();
    // Qt::UniqueConnection recognises a duplicate only for pointers to member functions; with a
    // lambda as the receiver, a repeated init() would start several passes per signal.
    connect(hub, &SignalQueueMgr::signal_on_login_ok, this, &LogUploadMgr::slot_on_login_ok,
        Qt::UniqueConnection);
    connect(hub, &SignalQueueMgr::signal_classroom_close, this, &LogUploadMgr::slot_classroom_closed,
        Qt::UniqueConnection);
    connect(hub, &SignalQueueMgr::signal_mainAppClosed, this, &LogUploadMgr::slot_mainApp_closed,
        Qt::UniqueConnection);
}

void LogUploadMgr::slot_on_login_ok()
{
    qInfo("slot_on_login_ok");
    startUploading();
}

void LogUploadMgr::slot_classroom_closed()
{
    qInfo("slot_class_widget_closed");
    startUploading();
}

void LogUploadMgr::slot_mainApp_closed()
{
    qInfo("slot_mainApp_closed");
    startUploading();
}

// The name starts with "norvale_" and ends in ".zip", so the next pass finds the archive for
// deletion and eligibleFileNames() never packs it into another one. The four-argument arg() fills
// all markers in one step, so a "%1" inside the id would stay as it is.
QString LogUploadMgr::makeZipFileName(qint64 epochSecs)
{
    return QStringLiteral("norvale_%1_%2_%3_%4.zip")
        .arg(QLatin1String(APP_VERSION), MiniDumpMgr::fileNamePart(PossibleIdUtil::getPossibleId()),
            QString::number(epochSecs),
            QDateTime::fromSecsSinceEpoch(epochSecs).toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")));
}

QStringList LogUploadMgr::eligibleFileNames(const QVector<FileListEntry>& entries, const QDateTime& nowUtc,
    const QString& currentLogFileName, const QString& currentActionLogFileName)
{
    QStringList names;
    for (const FileListEntry& entry : entries) {
        // The distance counts in both directions, so a file dated slightly ahead after a clock
        // change still qualifies. A file exactly 259200000 ms away is taken, one millisecond more
        // is not.
        if (!entry.creationTime.isValid() || qAbs(entry.creationTime.msecsTo(nowUtc)) > kUploadWindowMs)
            continue;
        // Both tests are case-sensitive and match anywhere in the name: "norvale_a.uploaded.log"
        // was sent before, and a name containing "zip" is taken for an archive.
        if (entry.fileName.contains(QLatin1String("uploaded"))
            || entry.fileName.contains(QLatin1String("zip")))
            continue;
        qInfo("push fileName:%s", qUtf8Printable(entry.fileName));
        // The current pair must stay out, because every file of a successful upload is renamed.
        if (entry.fileName == currentLogFileName || entry.fileName == currentActionLogFileName) {
            qInfo("exclude currentLog or currentActionLog:%s", qUtf8Printable(entry.fileName));
            continue;
        }
        names.append(entry.fileName);
    }
    return names;
}

QVector<FileListEntry> LogUploadMgr::listLogDir(const QString& namePattern)
{
    const QString pattern = PathUtil::joinPath(PathUtil::getLogDir(), namePattern);
    qInfo("filePathPattern:%s", qUtf8Printable(pattern));
    QVector<FileListEntry> entries;
    FileListUtil::listFiles(entries, pattern);
    return entries;
}

void LogUploadMgr::startUploading()
{
    qInfo("startUploading");
    // Rotation comes first so that the pair written until now stops being the current one and can
    // go into this archive. If it fails, the pass goes on with the older files.
    if (!LogMgr::instance()->rotateLogFiles())
        qCritical("rotating the log files failed; the current pair stays");
    MiniDumpMgr::refreshCrashContext(); // the crash handler writes to the new action log
    // This has to happen before the new archive is created, as its name would match the deletion
    // pattern too.
    deletePreviousUploadedZipFiles();

    const QString logDir = PathUtil::getLogDir();
    const QVector<FileListEntry> entries = listLogDir(QStringLiteral("norvale_*"));
    if (entries.isEmpty()) {
        qWarning("no log files");
        return;
    }
    // The current names are read after the rotation; read earlier, they would exclude the finished
    // pair and let the new one through.
    const QStringList names = eligibleFileNames(entries, QDateTime::currentDateTimeUtc(),
        LogMgr::instance()->getLogFileName(), LogMgr::instance()->getActionLogFileName());
    QList<QString> files;
    for (const QString& name : names)
        files.append(PathUtil::joinPath(logDir, name));
    if (files.isEmpty()) {
        qInfo("no files to upload");
        return;
    }

    // The integer division drops the milliseconds: 5999 ms becomes 5 s.
    const QString zipFilePath
        = PathUtil::joinPath(logDir, makeZipFileName(QDateTime::currentMSecsSinceEpoch() / 1000));
    qInfo("zipFilePath:%s", qUtf8Printable(zipFilePath));
    QList<QString> completeFiles;
    if (!CompressUtil::zipFiles(files, zipFilePath, &completeFiles)) {
        qCritical("zipFiles failed");
        QFile::remove(zipFilePath); // an unfinished archive is never sent
        return;
    }
    // zipFiles() can succeed without having taken in a single whole file, so this is checked
    // separately.
    if (completeFiles.isEmpty()) {
        qCritical("no file could be read into the archive; nothing is sent");
        QFile::remove(zipFilePath);
        return;
    }
    // Only the completely archived files are passed on; one that was left out keeps its name and
    // is collected again while it is within the time window.
    upload(zipFilePath, completeFiles);
}

void LogUploadMgr::deletePreviousUploadedZipFiles()
{
    qInfo("deletePreviousUploadedZipFiles");
    const QString logDir = PathUtil::getLogDir();
    const QVector<FileListEntry> entries = listLogDir(QStringLiteral("norvale_*.zip"));
    if (entries.isEmpty()) {
        qWarning("no files");
        return;
    }
    for (const FileListEntry& entry : qAsConst(entries)) {
        const QString path = PathUtil::joinPath(logDir, entry.fileName);
        // A failed removal is only logged; the archive still matches the pattern and is tried
        // again in the next pass.
        if (!QFile::remove(path))
            qCritical("remove file:%s failed", qUtf8Printable(path));
    }
}

void LogUploadMgr::upload(const QString& zipFilePath, const QList<QString>& files)
{
    qInfo("upload zipFilePath:%s", qUtf8Printable(zipFilePath));
    if (uploadHolder) {
        uploadHolder->abort(); // reports no success or failure; it deletes itself
        uploadHolder = nullptr;
    }
    // The list is replaced only after the previous request was dropped, so an older answer cannot
    // rename the files of this one.
    uploadFiles = files;
    EntityNetworkReplyHolder* holder = Singleton<StudentApis>::instance()->uploadLog(this, zipFilePath);
    uploadHolder = holder;
    // Without a request neither upload slot will run, so the list is cleared here and the files
    // stay eligible for the next pass.
    if (!holder) {
        qCritical("no upload request could be made");
        uploadFiles.clear();
        return;
    }
    holder->setAutoDelete(true);
    // Both slots compare sender() with uploadHolder, which is why it is set before the connections
    // are made.
    connect(holder, &EntityNetworkReplyHolder::signal_onSuccess, this, &LogUploadMgr::slot_on_upload_ok);
    connect(holder, &EntityNetworkReplyHolder::signal_onFailure, this, &LogUploadMgr::slot_on_upload_failure);
}

void LogUploadMgr::slot_on_upload_ok()
{
    qInfo("slot_on_upload_ok");
    // The null test is needed as well: in a direct call sender() is null and would equal an empty
    // uploadHolder.
    if (!uploadHolder || sender() != uploadHolder) {
        qWarning("the answer of an upload that was replaced; ignored");
        return;
    }
    // The list is copied and the state reset first, so no upload counts as in flight while the
    // files are renamed.
    const QList<QString> files = uploadFiles;
    uploadFiles.clear();
    uploadHolder = nullptr;
    for (const QString& path : files) {
        if (!QFileInfo::exists(path)) {
            // The log folder's cap removed it meanwhile; it was sent all the same.
            qInfo("uploaded file no longer there (log folder cap):%s", qUtf8Printable(path));
            continue;
        }
        const QString newPath = generateUploadedFilePathName(path);
        qInfo("filePath:%s, uploadedFilePath:%s", qUtf8Printable(path), qUtf8Printable(newPath));
        // QFile::rename() does not overwrite, so an existing target makes it fail; the file then
        // keeps its name and may be sent again.
        if (!QFile::rename(path, newPath)) {
            qCritical("rename filePath:%s to uploadedFilePath:%s failed", qUtf8Printable(path),
                qUtf8Printable(newPath));
        }
    }
}

void LogUploadMgr::slot_on_upload_failure()
{
    qInfo("slot_on_upload_failure");
    // A failure from a replaced request leaves the newer one's state alone. Nothing is renamed
    // here, so the same files are collected again.
    if (sender() == uploadHolder) {
        uploadFiles.clear();
        uploadHolder = nullptr;
    }
}

QString LogUploadMgr::generateUploadedFilePathName(const QString& filePath)
{
    // Only the last dot separates the suffix: "norvale_1.2.log" gives "norvale_1.2" and "log", and
    // so "norvale_1.2.uploaded.log".
    const QFileInfo info(filePath);
    const QString fileName = info.fileName();
    const QString suffix = info.suffix();
    const QString baseName = info.completeBaseName();
    const QString newFileName = baseName + QStringLiteral(".uploaded.") + suffix;
    qInfo("fileName:%s, suffix:%s, baseName:%s, newFileName:%s", qUtf8Printable(fileName),
        qUtf8Printable(suffix), qUtf8Printable(baseName), qUtf8Printable(newFileName));
    return PathUtil::joinPath(PathUtil::getLogDir(), newFileName);
}
