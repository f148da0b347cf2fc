#pragma once

#include "mgr/singleton.h"
#include "mgr/singletonmgrbase.h"
#include "utility/filelistutil.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

class EntityNetworkReplyHolder;

// Sends the recent log files to the operator's server as one zip archive after each login, classroom
// close and lobby close. Each pass starts a new log file pair, deletes the previous archive, zips the
// log files of the last three days that were not uploaded yet (dumps included, the current pair
// excluded) and uploads the archive; when the server accepts it, exactly the files that went into it
// whole are renamed "<base>.uploaded.<suffix>" so that they are not sent again. GUI thread only.
class LogUploadMgr : public SingletonMgrBase
{
    Q_OBJECT
public:
    static constexpr qint64 kUploadWindowMs = 259200LL * 1000; // three days, either direction

    static LogUploadMgr* instance() { return Singleton<LogUploadMgr>::instance(); }

    // Connects the window event hub's login, classroom-close and lobby-close signals, once however
    // many application cycles call it.
    void init() override;

    // One pass: rotate, delete the old archive, collect, zip, upload.
    void startUploading();
    void deletePreviousUploadedZipFiles();
    // Sends the archive of files; an upload still in flight is aborted first.
    void upload(const QString& zipFilePath, const QList<QString>& files);

    // The uploaded name of a file, as a full path in the log folder.
    static QString generateUploadedFilePathName(const QString& filePath);
    // The bare names among entries that a pass collects: created within three days of nowUtc, name
    // without "uploaded" and "zip", and not one of the current pair.
    static QStringList eligibleFileNames(const QVector<FileListEntry>& entries, const QDateTime& nowUtc,
        const QString& currentLogFileName, const QString& currentActionLogFileName);
    // The archive's name for epoch seconds: "norvale_<version>_<possible id>_<secs>_<local time>.zip".
    static QString makeZipFileName(qint64 epochSecs);

    // The files of the upload in flight (full paths); empty when none.
    QList<QString> pendingUploadFiles() const { return uploadFiles; }

public slots:
    void slot_on_login_ok();
    void slot_on_upload_ok();
    void slot_on_upload_failure();
    void slot_classroom_closed();
    void slot_mainApp_closed();

private:
    friend class Singleton<LogUploadMgr>;
    LogUploadMgr() = default;
    // The files of the log folder matching the name pattern (logged).
    static QVector<FileListEntry> listLogDir(const QString& namePattern);

    QPointer<EntityNetworkReplyHolder> uploadHolder;
    QList<QString> uploadFiles; // belong to the request of uploadHolder
};
