#include "biz/whiteboard/coursewaredownload.h"
#include "biz/whiteboard/materialdoc.h"
#include "mgr/http/httpmgr.h"
#include "mgr/http/networkdownloadreplyholder.h"
#include "standin-server/localhttpserver.h"
#include "support/testpdf.h"
#include "utility/pathutil.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int kWaitMs = 10000;
} // namespace

// The courseware download chain with no board: the document each attempt ends on, as handed to
// the shower, and what a refused document costs. The addresses are served by a local HTTP server;
// the empty document lies beside this test as beside a program. (The board's overlay and page over
// the same chain: test_whiteboardroles.)
class TestCoursewareDownload : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    LocalHttpServer m_http;
    QByteArray m_lessonPdf;
    QStringList m_shown; // the files of the documents handed to the shower, in order
    bool m_refuse = false; // the shower refuses every document

    bool show(MaterialDoc& document)
    {
        m_shown.append(QFileInfo(document.fileName()).absoluteFilePath());
        return !m_refuse;
    }

    QString finalPath(const QString& path) const
    {
        return QFileInfo(
            NetWorkDownloadReplyHolder::getFinalFilePath(m_http.url(path), PathUtil::getDownloadPdfDir()))
            .absoluteFilePath();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        HttpMgr::instance()->init();
        QVERIFY(m_http.start());
        const QString lesson = m_dir.filePath(QStringLiteral("lesson.pdf"));
        QVERIFY(TestPdf::write(lesson, 3));
        QFile file(lesson);
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_lessonPdf = file.readAll();
        QVERIFY2(QFile::exists(CoursewareDownload::emptyPdfPath()),
            qPrintable(CoursewareDownload::emptyPdfPath()));
    }

    void init()
    {
        m_shown.clear();
        m_refuse = false;
    }

    // A missing courseware, its HTTPS form (nothing answers it here), then the back-up: the
    // back-up's document is shown and the overlay is told once it is.
    void theChainEndsOnTheBackupDocument()
    {
        m_http.setResponse(
            QStringLiteral("/a/backup.pdf"), ScriptedResponse::text(m_lessonPdf, 200, "application/pdf"));
        CoursewareDownload download([this](MaterialDoc& document) { return show(document); });
        QSignalSpy loading(&download, &CoursewareDownload::signal_loading);
        QSignalSpy loaded(&download, &CoursewareDownload::signal_loaded);
        download.setMaterial(QStringLiteral("m-a"), m_http.url(QStringLiteral("/a/missing.pdf")),
            m_http.url(QStringLiteral("/a/backup.pdf")));
        QCOMPARE(download.courseId(), QStringLiteral("m-a"));
        download.start();
        QCOMPARE(loading.count(), 1);
        QCOMPARE(loading.first().at(0).toString(), QStringLiteral("Download... [0%]"));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kWaitMs);
        QCOMPARE(m_shown, QStringList {finalPath(QStringLiteral("/a/backup.pdf"))});
        QCOMPARE(download.attempts(), 3);
        QCOMPARE(loading.count(), 3); // one per attempt
        QTest::qWait(100);
        QCOMPARE(loaded.count(), 1);
    }

    // A document the shower refuses counts as a failed attempt: its file goes (it must not count
    // as downloaded next time) and the chain goes on, to the empty document at last.
    void aRefusedDocumentIsRemovedAndTheChainGoesOn()
    {
        m_http.setResponse(
            QStringLiteral("/b/lesson.pdf"), ScriptedResponse::text(m_lessonPdf, 200, "application/pdf"));
        m_refuse = true;
        CoursewareDownload download([this](MaterialDoc& document) { return show(document); });
        QSignalSpy loaded(&download, &CoursewareDownload::signal_loaded);
        download.setMaterial(QStringLiteral("m-b"), m_http.url(QStringLiteral("/b/lesson.pdf")), QString());
        download.start();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kWaitMs);
        QCOMPARE(m_shown,
            (QStringList {finalPath(QStringLiteral("/b/lesson.pdf")),
                QFileInfo(CoursewareDownload::emptyPdfPath()).absoluteFilePath()}));
        QVERIFY(!QFile::exists(finalPath(QStringLiteral("/b/lesson.pdf"))));
        QCOMPARE(download.attempts(), 2);
    }

    // A stopped download is never heard of again.
    void aStoppedDownloadShowsNothing()
    {
        ScriptedResponse slow = ScriptedResponse::text(m_lessonPdf, 200, "application/pdf");
        slow.delayMs = 300;
        m_http.setResponse(QStringLiteral("/c/lesson.pdf"), slow);
        CoursewareDownload download([this](MaterialDoc& document) { return show(document); });
        QSignalSpy loaded(&download, &CoursewareDownload::signal_loaded);
        download.setMaterial(QStringLiteral("m-c"), m_http.url(QStringLiteral("/c/lesson.pdf")), QString());
        download.start();
        download.stop();
        QTest::qWait(800);
        QCOMPARE(loaded.count(), 0);
        QVERIFY(m_shown.isEmpty());
        QCOMPARE(download.attempts(), 1);
    }
};

QTEST_MAIN(TestCoursewareDownload)
#include "test_coursewaredownload.moc"
