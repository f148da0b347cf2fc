// The lesson resource download indicator on a button and on a label, driven by the real resource
// manager against the local HTTP server: what is already on disk, the download to "Complete", the
// percentage only for its own running lesson, another lesson's events, and an indicator bound to no
// lesson that never counts as downloading.
#include "mgr/downloadresourcemgr.h"
#include "support/localhttpserver.h"
#include "widget/downloadclassresourceutil.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const int kWait = 10000;
}

class TestDownloadIndicator : public QObject
{
    Q_OBJECT

    QVector<DownloadFileInfo> files(const QStringList& names) const
    {
        QVector<DownloadFileInfo> list;
        for (const QString& name : names)
            list.append(DownloadFileInfo {m_server.origin() + "/res/" + name, m_dir.path()});
        return list;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_server.routePrefix(
            QStringLiteral("/res/"), [](const RecordedRequest&) { return ScriptedResponse::ofSize(4000); });
        m_server.routePrefix(
            QStringLiteral("/hang/"), [](const RecordedRequest&) { return ScriptedResponse::silent(); });
        DownloadResourceMgr::instance()->init();
    }

    void cleanup() { DownloadResourceMgr::instance()->abort(); }

    void buttonFollowsItsLessonToComplete()
    {
        QPushButton button;
        DownloadClassResourceUtil indicator;
        indicator.init(&button, nullptr, false);

        // Nothing to fetch: complete at once. Unbound or idle: not downloading.
        QVERIFY(!indicator.isDownloading());
        indicator.refreshDownloadStatus(QStringLiteral("empty"), {});
        QCOMPARE(button.text(), QStringLiteral("Complete"));

        indicator.refreshDownloadStatus(QStringLiteral("lesson-a"), files({"a1.wav", "a2.wav"}));
        QCOMPARE(button.text(), QStringLiteral("Download"));
        QVERIFY(!indicator.isDownloading());
        indicator.start();
        QVERIFY(indicator.isDownloading());
        QTRY_COMPARE_WITH_TIMEOUT(button.text(), QStringLiteral("Complete"), kWait);

        // Shown again later, the files on disk still count as complete.
        QPushButton other;
        DownloadClassResourceUtil second;
        second.init(&other, nullptr, false);
        second.refreshDownloadStatus(QStringLiteral("lesson-a"), files({"a1.wav", "a2.wav"}));
        QCOMPARE(other.text(), QStringLiteral("Complete"));
    }

    void percentageOnlyWhileItsOwnLessonRuns()
    {
        QPushButton button;
        DownloadClassResourceUtil indicator;
        indicator.init(&button, nullptr, false);
        QVector<DownloadFileInfo> list = files({"b1.wav"});
        list.append(DownloadFileInfo {m_server.origin() + "/hang/b2.wav", m_dir.path()});
        indicator.refreshDownloadStatus(QStringLiteral("lesson-b"), list);

        // Not this lesson's task: the percentage is not shown.
        indicator.slot_classdownload_progress(QStringLiteral("lesson-b"), 42);
        QCOMPARE(button.text(), QStringLiteral("Download"));

        indicator.start();
        indicator.slot_classdownload_progress(QStringLiteral("lesson-b"), 99);
        QCOMPARE(button.text(), QStringLiteral("99%"));
        indicator.slot_classdownload_progress(QStringLiteral("lesson-b"), 42.5);
        QCOMPARE(button.text(), QStringLiteral("42.5%"));
        indicator.slot_classdownload_progress(QStringLiteral("other"), 10);
        QCOMPARE(button.text(), QStringLiteral("42.5%"));
        indicator.slot_classdownload_progress(QStringLiteral("lesson-b"), 99.5);
        QCOMPARE(button.text(), QStringLiteral("Complete"));
    }

    void labelTurnsUntilAnotherLessonsEventStopsIt()
    {
        QLabel label;
        DownloadClassResourceUtil indicator;
        indicator.init(nullptr, &label, true);
        label.hide();
        QVector<DownloadFileInfo> hanging {
            DownloadFileInfo {m_server.origin() + "/hang/c.wav", m_dir.path()}};
        indicator.refreshDownloadStatus(QStringLiteral("lesson-c"), hanging);
        indicator.start();
        QVERIFY(indicator.isAnimating());
        QVERIFY(!label.isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(!label.pixmap(Qt::ReturnByValue).isNull(), kWait);

        indicator.slot_classdownload_onSuccess(QStringLiteral("another lesson"));
        QVERIFY(!indicator.isAnimating());

        // An abort of any task stops it and hides the label.
        indicator.start();
        QVERIFY(indicator.isAnimating());
        DownloadResourceMgr::instance()->abort();
        QVERIFY(!indicator.isAnimating());
        QVERIFY(label.isHidden());
    }

private:
    LocalHttpServer m_server;
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestDownloadIndicator)
#include "test_downloadindicator.moc"
