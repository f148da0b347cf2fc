#pragma once

#include "biz/whiteboard/coursewarefallback.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class MaterialDoc;
class MaterialDocLoader;
class NetWorkDownloadReplyHolder;

// Fetches a lesson's courseware: the courseware URL, the same over HTTPS, the back-up URL, and at
// last the empty document installed beside the program (CoursewareFallback keeps that order), so
// that a lesson always has a page to draw on. A downloaded file is opened off the GUI thread
// (MaterialDocLoader) and handed to the shower; a file that does not open, or that the shower
// refuses, is removed and counts as a failed attempt. Tells its progress for a loading overlay.
class CoursewareDownload : public QObject
{
    Q_OBJECT
public:
    // A downloaded courseware file that does not open as a PDF.
    static constexpr int kErrorNotPdf = -996;

    // Shows an open document (takes it over); false when it is refused.
    using ShowDocument = std::function<bool(MaterialDoc&)>;

    explicit CoursewareDownload(ShowDocument show, QObject* parent = nullptr);
    ~CoursewareDownload() override;

    // The lesson's courseware: stored, nothing started; the chain starts from the first attempt.
    void setMaterial(const QString& courseId, const QString& pdfUrl, const QString& backPdfUrl);
    // Fetches the courseware from its first address on (attempt counter as it stands).
    void start();
    // The chain again from its first attempt (the user asked to reload).
    void restart();
    // Starts one download; an empty address opens the empty document at once. A download still
    // running from an earlier attempt is stopped and never heard of again.
    void downloadPdf(const QString& url);
    // Stops the download and the open under way, if any: nothing of them is heard of again.
    void stop();
    // Drops the background open under way (a document opened another way replaces it).
    void cancelOpen();

    int attempts() const { return m_fallback.attempts(); }
    const CoursewareFallback& material() const { return m_fallback; }
    QString courseId() const { return m_fallback.courseId(); }

    // The empty document beside the program: <application dir>/resources/empty.pdf.
    static QString emptyPdfPath();

signals:
    // A download started; text is the overlay's line ("Download... [0%]").
    void signal_loading(const QString& text);
    // The running download's progress as the overlay's line ("Download... [n%]").
    void signal_progress(const QString& text);
    // A document is shown (the downloaded one or the empty one): the overlay goes.
    void signal_loaded();

private:
    void slot_downloadProgress(double percent, qlonglong bytesReceived, qlonglong bytesTotal);
    void slot_onSuccess(QString filePath);
    void slot_onFailure(int errorCode);
    // The background open of a downloaded document ended.
    void slot_documentOpened(QString filePath, bool ok);
    // True when a download handle's report belongs to the attempt in progress.
    bool isCurrentDownload() const;
    // Forgets the download handle; abortTransfer stops a transfer still running.
    void releaseDownload(bool abortTransfer);
    // A failed download attempt: the next address, or the empty document after the last.
    void onDownloadFailed(int errorCode);
    void openEmptyDocument();

    ShowDocument m_show;
    MaterialDocLoader* m_docLoader = nullptr;
    CoursewareFallback m_fallback;
    QString m_downloadingUrl;
    QPointer<NetWorkDownloadReplyHolder> m_download;
};
