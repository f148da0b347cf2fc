#include "biz/whiteboard/coursewaredownload.h"

#include "biz/whiteboard/materialdoc.h"
#include "biz/whiteboard/materialdocloader.h"
#include "mgr/actionlog.h"
#include "mgr/http/httplogmask.h"
#include "mgr/http/httpmgr.h"
#include "mgr/http/networkdownloadreplyholder.h"
#include "utility/pathutil.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkReply>
#include <QTimer>
#include <QtDebug>
#include <memory>
#include <utility>

CoursewareDownload::CoursewareDownload(ShowDocument show, QObject* parent)
    : QObject(parent)
    , m_show(std::move(show))
    , m_docLoader(new MaterialDocLoader(this))
{
    connect(m_docLoader, &MaterialDocLoader::signal_opened, this, &CoursewareDownload::slot_documentOpened);
}

CoursewareDownload::~CoursewareDownload()
{
    releaseDownload(true);
}

void CoursewareDownload::setMaterial(
    const QString& courseId, const QString& pdfUrl, const QString& backPdfUrl)
{
    m_fallback.setMaterial(courseId, pdfUrl, backPdfUrl);
}

void CoursewareDownload::start()
{
    downloadPdf(m_fallback.url());
}

void CoursewareDownload::restart()
{
    m_fallback.restart();
    downloadPdf(m_fallback.url());
}

void CoursewareDownload::stop()
{
    releaseDownload(true);
}

void CoursewareDownload::cancelOpen()
{
    m_docLoader->cancel();
}

QString CoursewareDownload::emptyPdfPath()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    qInfo().noquote() << "application path: " << appDir;
    return appDir + QStringLiteral("/resources/empty.pdf");
}

void CoursewareDownload::releaseDownload(bool abortTransfer)
{
    if (!m_download)
        return;
    NetWorkDownloadReplyHolder* old = m_download;
    m_download = nullptr;
    disconnect(old, nullptr, this, nullptr);
    if (abortTransfer) {
        old->abort(); // silent; a transfer still running stops and leaves no file behind
        m_docLoader->cancel(); // and its file, if it arrived, is no longer opened
    }
    old->deleteLater();
}

bool CoursewareDownload::isCurrentDownload() const
{
    // A direct call has no sender; a report of a handle that is no longer current is ignored.
    return !sender() || sender() == m_download;
}

void CoursewareDownload::openEmptyDocument()
{
    const QString path = emptyPdfPath();
    MaterialDoc document;
    bool shown = document.openFile(path, QString());
    if (shown) {
        m_docLoader->cancel(); // this document replaces one still being opened
        shown = m_show && m_show(document);
    }
    if (!shown)
        qCritical().noquote() << QStringLiteral("the empty document does not open: %1").arg(path);
    emit signal_loaded();
}

void CoursewareDownload::downloadPdf(const QString& url)
{
    releaseDownload(true);
    if (CoursewareFallback::isBlank(url)) {
        qWarning("pdf url is empty.");
        ActionLog::instance()->ErrorInfo(
            QStringLiteral("class_download_pdf_fail"), QStringLiteral("url:empty"));
        m_downloadingUrl.clear();
        openEmptyDocument();
        return;
    }
    m_downloadingUrl = url;
    const QString shownUrl = HttpLogMask::maskUrl(url);
    ActionLog::instance()->NormalInfo(
        QStringLiteral("class_download_pdf_start"), QStringLiteral("{url:%1}").arg(shownUrl));
    qInfo().noquote() << QStringLiteral("downloadPdf url:%1").arg(shownUrl);
    m_download = HttpMgr::instance()->download(this, url, PathUtil::getDownloadPdfDir());
    if (m_download) {
        connect(m_download, &NetWorkDownloadReplyHolder::signal_downloadProgress, this,
            &CoursewareDownload::slot_downloadProgress);
        connect(m_download, &NetWorkDownloadReplyHolder::signal_onSuccess, this,
            &CoursewareDownload::slot_onSuccess);
        connect(m_download, &NetWorkDownloadReplyHolder::signal_onFailure, this,
            &CoursewareDownload::slot_onFailure);
    } else {
        qCritical("reply is null");
    }
    emit signal_loading(QStringLiteral("Download... [0%]"));
    m_fallback.noteStarted();
    if (!m_download) {
        // No request could be made: counted as a failed attempt, after this call like every report.
        QTimer::singleShot(0, this, [this, url] {
            if (m_downloadingUrl == url && !m_download)
                slot_onFailure(-static_cast<int>(QNetworkReply::UnknownNetworkError));
        });
    }
}

void CoursewareDownload::slot_downloadProgress(double percent, qlonglong bytesReceived, qlonglong bytesTotal)
{
    if (!isCurrentDownload())
        return;
    emit signal_progress(QStringLiteral("Download... [%1%]").arg(QString::number(percent, 'f', 0)));
    qInfo().noquote() << QStringLiteral("download process:%1% [ %2kb/%3kb ]")
                             .arg(QString::number(percent, 'g', 6))
                             .arg(bytesReceived)
                             .arg(bytesTotal);
}

void CoursewareDownload::slot_onSuccess(QString filePath)
{
    if (!isCurrentDownload())
        return;
    // Poppler reads the file and its pages' sizes off the GUI thread; the handle stays current
    // until the document is open.
    m_docLoader->open(filePath);
}

void CoursewareDownload::slot_documentOpened(QString filePath, bool ok)
{
    if (!m_download)
        return;
    const QString shownUrl = HttpLogMask::maskUrl(m_downloadingUrl);
    std::unique_ptr<MaterialDoc> document = m_docLoader->takeDocument();
    if (!ok || !document || !m_show || !m_show(*document)) {
        // Not a PDF (an error page with status 200, a broken file): it must not stay in the folder,
        // where it would count as downloaded next time; the next address is tried.
        qCritical().noquote() << QStringLiteral("download %1 is no PDF, removed").arg(shownUrl);
        if (!QFile::remove(filePath))
            qCritical().noquote() << QStringLiteral("cannot remove %1").arg(filePath);
        onDownloadFailed(kErrorNotPdf);
        return;
    }
    releaseDownload(false);
    qInfo().noquote() << QStringLiteral("download %1 is success!").arg(shownUrl);
    ActionLog::instance()->NormalInfo(QStringLiteral("class_download_pdf_finish"),
        QStringLiteral("{url:%1,filePath:%2}").arg(shownUrl, filePath));
    emit signal_loaded();
}

void CoursewareDownload::slot_onFailure(int errorCode)
{
    if (!isCurrentDownload())
        return;
    onDownloadFailed(errorCode);
}

void CoursewareDownload::onDownloadFailed(int errorCode)
{
    // The handle has said its last word; a later attempt gets a handle of its own.
    releaseDownload(false);
    ActionLog::instance()->ErrorInfo(QStringLiteral("class_download_pdf_fail"),
        QStringLiteral("url:%1,error:%2").arg(HttpLogMask::maskUrl(m_downloadingUrl)).arg(errorCode));
    QString next;
    if (m_fallback.afterFailure(&next) == CoursewareFallback::Next::OpenEmpty) {
        openEmptyDocument();
        return;
    }
    if (m_fallback.attempts() == CoursewareFallback::kHttpsAttempt) {
        qCritical().noquote() << QStringLiteral("%1th times to download pdf file is error! error code:%2")
                                     .arg(m_fallback.attempts())
                                     .arg(errorCode);
        qCritical().noquote()
            << QStringLiteral("start download backPdfUrl:%1").arg(HttpLogMask::maskUrl(next));
    }
    downloadPdf(next);
}
