// The lesson resource indicator on a button and on a label, with the resource manager fetching from
// the local HTTP server.
#include "mgr/downloadresourcemgr.h"
#include "mgr/http/httpmgr.h"
#include "mgr/http/networkdownloadreplyholder.h"
#include "standin-server/localhttpserver.h"
#include "utility/widget/promptmessagewidget.h"
#include "widget/downloadclassresourceutil.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTransform>
#include <QtTest>
#include <memory>

namespace {
// Upper bound in milliseconds; the waits end as soon as their condition holds.
constexpr int kWaitMs = 10000;

// The label shows exactly this picture (compared as pixmaps hold it).
bool samePicture(const QLabel* label, const QImage& expected)
{
    // A label without a picture returns a null pixmap. The isNull() test keeps it from matching an
    // expected picture that failed to load and is null as well.
    const QPixmap shown = label->pixmap(Qt::ReturnByValue);
    return !shown.isNull() && shown.toImage() == QPixmap::fromImage(expected).toImage();
}

QImage finishedPicture()
{
    return QImage(QStringLiteral(":/image/class/downloadFinish.png"));
}

// Nobody hands out a pointer to a toast, so the texts are collected from the application's
// top-level widgets.
QStringList toastTexts()
{
    QStringList texts;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* prompt = qobject_cast<promptMessageWidget*>(widget))
            texts.append(prompt->text());
    }
    return texts;
}
} // namespace

// Each test gets its own folder, widgets and indicator, but all of them talk to the one
// DownloadResourceMgr. Hence each test uses lesson names of its own and cleanup() aborts whatever
// still runs. Some tests let the manager drive the indicator; others call its slots directly to
// feed it exact values.
class TestDownloadClassResource : public QObject
{
    Q_OBJECT
private:
    LocalHttpServer m_http;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Both widgets are children of m_owner and die with it; these pointers own nothing.
    QPushButton* m_button = nullptr;
    QLabel* m_label = nullptr;
    std::unique_ptr<QWidget> m_owner;

    // count files of a lesson; the first `onDisk` already in the folder. Paths under "/slow/" are
    // never answered, so a download of them keeps running.
    QVector<DownloadFileInfo> files(const QString& lesson, int count, int onDisk, bool slow = false)
    {
        // files("L2", 7, 3) lists /res/L2/file0.mp3 to file6.mp3 and writes the first three under
        // the names the downloader would choose. Their four bytes make them count as downloaded.
        QVector<DownloadFileInfo> list;
        for (int i = 0; i < count; ++i) {
            DownloadFileInfo file;
            file.url
                = m_http.url(QStringLiteral("/%1/%2/file%3.mp3").arg(slow ? "slow" : "res", lesson).arg(i));
            file.dirPath = m_dir->path();
            if (i < onDisk) {
                QFile done(NetWorkDownloadReplyHolder::getFinalFilePath(file.url, file.dirPath));
                // On failure QVERIFY executes a plain return, which does not compile in a function
                // that returns a list. The lambda gives it a void function to leave; a failure is
                // still recorded, but the loop goes on.
                [&] { QVERIFY(done.open(QIODevice::WriteOnly) && done.write("data") == 4); }();
            }
            list.append(file);
        }
        return list;
    }

    std::unique_ptr<DownloadClassResourceUtil> indicator(bool label)
    {
        // The indicator has both a parent and a unique_ptr. That works because the pointer goes
        // out of scope at the end of the test, before cleanup() deletes m_owner, and a deleted
        // child leaves its parent's list.
        auto util = std::make_unique<DownloadClassResourceUtil>(m_owner.get());
        util->init(m_button, m_label, label);
        return util;
    }

private slots:
    void initTestCase()
    {
        HttpMgr::instance()->init();
        QVERIFY(m_http.start());
        m_http.routePrefix(
            QStringLiteral("/res/"), [](const RecordedRequest&) { return ScriptedResponse::ofSize(4000); });
        // A download from here stays running until it is aborted, so no real progress disturbs the
        // values a test feeds in.
        m_http.routePrefix(
            QStringLiteral("/slow/"), [](const RecordedRequest&) { return ScriptedResponse::silent(); });
        DownloadResourceMgr::instance()->init();
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_owner = std::make_unique<QWidget>();
        m_button = new QPushButton(m_owner.get());
        m_label = new QLabel(m_owner.get());
        // Hidden explicitly, so that a later !isHidden() proves the indicator showed it.
        // m_owner->show() leaves such a child hidden.
        m_label->hide();
        m_owner->show();
    }

    void cleanup()
    {
        // Stops the transfers while the widgets still exist; only then are the widgets deleted.
        DownloadResourceMgr::instance()->abort();
        m_owner.reset();
        // Toasts do not belong to m_owner. One left over from the "button" row would satisfy the
        // "label" row's wait at once. topLevelWidgets() returns a copy, so deleting inside the
        // loop is fine.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<promptMessageWidget*>(widget))
                delete widget;
        }
    }

    void anEmptyListIsCompleteAtOnce()
    {
        auto button = indicator(false);
        // Nothing was started and no event loop runs before the check, so an empty list is judged
        // complete inside this call.
        button->refreshDownloadStatus(QStringLiteral("L1"), {});
        QCOMPARE(m_button->text(), QStringLiteral("Complete"));
        auto label = indicator(true);
        label->refreshDownloadStatus(QStringLiteral("L1"), {});
        QVERIFY(!m_label->isHidden());
        QVERIFY(samePicture(m_label, finishedPicture()));
    }

    // 3 of 7 files on disk: 42 % is computed, but the button says "Download" while no download of
    // this lesson runs.
    void partOnDiskShowsDownloadWhileNothingRuns()
    {
        auto util = indicator(false);
        util->refreshDownloadStatus(QStringLiteral("L2"), files(QStringLiteral("L2"), 7, 3));
        QCOMPARE(m_button->text(), QStringLiteral("Download"));
        QVERIFY(!util->isDownloading());
    }

    // The button counts 99.5 as done, while 99 is still a percentage. Whole values show no
    // decimals; 42.5 keeps its one.
    void percentagesOfItsOwnRunningDownload_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("text");
        QTest::newRow("99.5") << 99.5 << "Complete";
        QTest::newRow("99") << 99.0 << "99%";
        QTest::newRow("42.5") << 42.5 << "42.5%";
    }

    void percentagesOfItsOwnRunningDownload()
    {
        QFETCH(double, percent);
        QFETCH(QString, text);
        auto util = indicator(false);
        // The slow files keep the lesson running, which the button needs in order to show a
        // percentage at all.
        util->refreshDownloadStatus(QStringLiteral("L3"), files(QStringLiteral("L3"), 2, 0, true));
        util->start();
        QVERIFY(util->isDownloading());
        util->slot_classdownload_progress(QStringLiteral("L3"), percent);
        QCOMPARE(m_button->text(), text);
        // Another lesson's progress is not this indicator's.
        util->slot_classdownload_progress(QStringLiteral("other"), 12);
        // Had the foreign report been accepted, the button would now read 12%.
        QCOMPARE(m_button->text(), text);
    }

    void aDownloadRunsToTheEnd_data()
    {
        QTest::addColumn<bool>("label");
        QTest::newRow("button") << false;
        QTest::newRow("label") << true;
    }

    // The whole road: start, the manager's percentages (or the turning picture), the toast and the
    // finished state.
    void aDownloadRunsToTheEnd()
    {
        QFETCH(bool, label);
        auto util = indicator(label);
        // Different lessons keep the first row's state in the shared manager away from the second.
        const QString lesson = label ? QStringLiteral("L4b") : QStringLiteral("L4");
        // One of the four files is already on disk, so three are fetched.
        const QVector<DownloadFileInfo> list = files(lesson, 4, 1);
        util->refreshDownloadStatus(lesson, list);
        if (!label)
            QCOMPARE(m_button->text(), QStringLiteral("Download"));
        QStringList seen;
        // Context object for the connection. It is deleted with m_owner, which ends the connection
        // although the manager lives on.
        auto* watcher = new QObject(m_owner.get());
        connect(DownloadResourceMgr::instance(), &DownloadResourceMgr::signal_downloadProgress, watcher,
            [&](const QString&, double) { seen.append(m_button->text()); });
        util->start();
        QVERIFY(util->isDownloading());
        QCOMPARE(util->isAnimating(), label);
        QTRY_VERIFY_WITH_TIMEOUT(
            toastTexts().contains(QStringLiteral("download all voice material success")), kWaitMs);
        // Covers the file that was there beforehand as well as the three fetched ones.
        for (const DownloadFileInfo& file : list)
            QVERIFY(NetWorkDownloadReplyHolder::isFileAlreadyDownloaded(file.url, file.dirPath));
        if (label) {
            QTRY_VERIFY_WITH_TIMEOUT(samePicture(m_label, finishedPicture()), kWaitMs);
            QVERIFY(!m_label->isHidden());
            QVERIFY(!util->isAnimating());
            // In label mode the button is left alone and keeps the empty text it was created with.
            QCOMPARE(m_button->text(), QString());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(m_button->text(), QStringLiteral("Complete"), kWaitMs);
            // At least one whole percentage must have been on the button along the way. "Download"
            // and "Complete" do not match the pattern.
            QVERIFY2(!seen.filter(QRegularExpression(QStringLiteral("^\\d+%$"))).isEmpty(),
                qPrintable(seen.join(',')));
        }
    }

    // In label mode only the indicator's own lesson finishes it; another lesson's success stops its
    // turning only when its own download is not the one running.
    void labelFinishesOnlyOnItsOwnSuccess()
    {
        auto util = indicator(true);
        util->refreshDownloadStatus(QStringLiteral("L5"), files(QStringLiteral("L5"), 2, 0, true));
        util->start();
        QVERIFY(util->isAnimating());
        QVERIFY(!m_label->isHidden());
        // Steps once by hand so that a known picture is on the label. No event loop runs before
        // the comparison below, so no timer can turn it further.
        util->slot_rotateIcon();
        const QImage turning = m_label->pixmap(Qt::ReturnByValue).toImage();

        util->slot_classdownload_onSuccess(QStringLiteral("other"));
        QVERIFY(util->isAnimating());
        QVERIFY(!samePicture(m_label, finishedPicture()));
        QCOMPARE(m_label->pixmap(Qt::ReturnByValue).toImage(), turning);

        // Once its download no longer runs (another lesson took the manager), a success elsewhere
        // stops the turning, still without the finished mark.
        util->slot_abort(QStringLiteral("L5"));
        // An abort hides the label, so it is shown again before the second start.
        m_label->show();
        util->start();
        DownloadResourceMgr::instance()->updateResource(QStringLiteral("L6"), {});
        // L6 is now the manager's lesson and its success is reported to an indicator that belongs
        // to L5: the turning ends, but the mark is not earned.
        util->slot_classdownload_onSuccess(QStringLiteral("L6"));
        QVERIFY(!util->isAnimating());
        QVERIFY(!samePicture(m_label, finishedPicture()));
    }

    void abortStopsAndHidesTheLabel()
    {
        auto util = indicator(true);
        util->refreshDownloadStatus(QStringLiteral("L7"), files(QStringLiteral("L7"), 1, 0, true));
        util->start();
        QVERIFY(util->isAnimating());
        // The indicator is not told directly; the manager's abort has to reach it. The checks
        // follow without an event loop, so that happens before abort() returns.
        DownloadResourceMgr::instance()->abort();
        QVERIFY(!util->isAnimating());
        QVERIFY(m_label->isHidden());
    }

    // Indicators turning at the same time step one shared counter: a quarter turn per step.
    void labelsShareOneTurningCounter()
    {
        auto first = indicator(true);
        auto* otherLabel = new QLabel(m_owner.get());
        // Lives on the stack although it has a parent, so it must be gone before m_owner is; it
        // leaves scope before cleanup() runs.
        DownloadClassResourceUtil second(m_owner.get());
        // Label mode works without a button.
        second.init(nullptr, otherLabel, true);
        // The counter is shared and earlier tests may have moved it, so everything below is
        // relative to this value.
        const int before = DownloadClassResourceUtil::rotateCounter();
        first->slot_rotateIcon();
        second.slot_rotateIcon();
        first->slot_rotateIcon();
        QCOMPARE(DownloadClassResourceUtil::rotateCounter(), before + 3);
        const QImage turning(QStringLiteral(":/image/class/downLodeing.png"));
        QTransform secondTurn;
        // A step raises the counter first and then draws. With before = 5 the second indicator
        // drew at 7 * 90 = 630, which is 270 degrees; the first drew last at 8 * 90 = 720, which
        // is 0.
        secondTurn.rotate(((before + 2) * 90) % 360);
        QTransform firstTurn;
        firstTurn.rotate(((before + 3) * 90) % 360);
        // The other label keeps the angle of its own step; the later step of the first indicator
        // did not redraw it.
        QVERIFY(samePicture(otherLabel, turning.transformed(secondTurn, Qt::SmoothTransformation)));
        QVERIFY(samePicture(m_label, turning.transformed(firstTurn, Qt::SmoothTransformation)));
    }
};

QTEST_MAIN(TestDownloadClassResource)
#include "test_downloadclassresource.moc"
