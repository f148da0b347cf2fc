/*
 * Floods the log folder from several threads under a small size cap and checks that the folder
 * never measures above it, then that the remaining files are uploaded to a local HTTP server and
 * marked. The cap and the server address reach the code under test through environment variables,
 * which are set before the tests run. Two smaller tests come first: how the cap setting is parsed,
 * and in which order files are removed for a given budget. The tests share the real log folder, so
 * those that fill it empty it first.
 */
#include "biz/httpapi/baseapis.h"
#include "mgr/actionlog.h"
#include "mgr/logfoldercap.h"
#include "mgr/logmgr.h"
#include "mgr/loguploadmgr.h"
#include "standin-server/localhttpserver.h"
#include "utility/pathutil.h"
#include "utility/startupconfig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>
#include <vector>

namespace {

const QString kUploadPath = QStringLiteral("/new/NV1/Public/pcLogUpload");
// A value below kMinMaxFolderBytes would be raised to that minimum, so this cap cannot be lowered
// freely: the flood would then be held to a different limit than the one measured here.
constexpr qint64 kCap = 1024 * 1024;

qint64 folderBytes()
{
    qint64 total = 0;
    for (const QFileInfo& file : QDir(PathUtil::getLogDir()).entryInfoList(QDir::Files))
        total += file.size();
    return total;
}

void writeFile(const QString& name, const QByteArray& content)
{
    QFile file(PathUtil::joinPath(PathUtil::getLogDir(), name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
}

} // namespace

// The log folder stays under its cap through a flood of lines from many threads, oldest files
// removed first, and the log upload still sends and marks what is left.
class TestLogCap : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv(StartupConfig::environmentName(QStringLiteral("log/max_folder_bytes")).toLatin1().constData(),
            QByteArray::number(kCap));
        QVERIFY(m_server.start());
        // The server has to be running first, since origin() contains its port. The configuration
        // is then reloaded so that the new address takes effect.
        qputenv(
            StartupConfig::environmentName(QStringLiteral("server/main_api_origin")).toLatin1().constData(),
            m_server.origin().toUtf8());
        BaseApis::reloadConfiguration();
        m_server.setResponse(
            kUploadPath, ScriptedResponse::json(R"({"errorCode":200,"errorMsg":"","data":[]})"));
    }

    void settingFallsBackToItsDefault_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("unset") << QByteArray() << LogFolderCap::kDefaultMaxFolderBytes;
        QTest::newRow("not-a-number") << QByteArray("lots") << LogFolderCap::kDefaultMaxFolderBytes;
        QTest::newRow("negative") << QByteArray("-5") << LogFolderCap::kDefaultMaxFolderBytes;
        // 1000 is a valid number but below the minimum, so it is raised to the minimum; text and
        // negative numbers give the default instead.
        QTest::newRow("too-small") << QByteArray("1000") << LogFolderCap::kMinMaxFolderBytes;
        QTest::newRow("set") << QByteArray("50000000") << qint64(50000000);
    }

    void settingFallsBackToItsDefault()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, expected);
        const QByteArray name
            = StartupConfig::environmentName(QStringLiteral("log/max_folder_bytes")).toLatin1();
        if (value.isEmpty())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
        const qint64 got = LogFolderCap::maxFolderBytes();
        // Put back before the comparison, because QCOMPARE returns on failure and the later tests
        // would then run with this row's cap.
        qputenv(name.constData(), QByteArray::number(kCap));
        QCOMPARE(got, expected);
    }

    // Files older than the rest go first, whatever their names; those kept stay even when they
    // alone are above the budget.
    void oldestGoFirst()
    {
        const QString folder = PathUtil::getLogDir();
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const QDateTime now = QDateTime::currentDateTime();
        // By name a-middle comes before b-oldest, so a removal sorted by name would give a
        // different list.
        const QStringList names {QStringLiteral("b-oldest.log"), QStringLiteral("a-middle.dmp"),
            QStringLiteral("c-newest.zip"), QStringLiteral("kept.log")};
        for (int i = 0; i < names.size(); ++i) {
            writeFile(names.at(i), QByteArray(1000, 'x'));
            QFile file(PathUtil::joinPath(folder, names.at(i)));
            // setFileTime() needs an open file, and ReadWrite keeps the content where WriteOnly
            // would truncate it.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(now.addSecs(-100 + 10 * i), QFileDevice::FileModificationTime));
        }
        QFile kept(PathUtil::joinPath(folder, QStringLiteral("kept.log")));
        QVERIFY(kept.open(QIODevice::ReadWrite));
        // This makes kept.log the oldest of all, so it survives only because it is named in the
        // keep list.
        QVERIFY(kept.setFileTime(now.addSecs(-1000), QFileDevice::FileModificationTime));
        kept.close();
        // Of 4000 bytes, removing b-oldest leaves 3000 and removing a-middle leaves 2000, which
        // fits 2500. The kept file counts towards the total; without it one removal would be
        // enough.
        QCOMPARE(LogFolderCap::removeOldest(folder, 2500, {QStringLiteral("kept.log")}),
            QStringList({QStringLiteral("b-oldest.log"), QStringLiteral("a-middle.dmp")}));
        QCOMPARE(LogFolderCap::removeOldest(folder, 500, {QStringLiteral("kept.log")}),
            QStringList({QStringLiteral("c-newest.zip")}));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({QStringLiteral("kept.log")}));
    }

    void floodStaysUnderTheCapAndUploadStillWorks()
    {
        QDir(PathUtil::getLogDir()).removeRecursively();
        LogMgr::instance()->init();
        QVERIFY(LogMgr::instance()->rotateLogFiles());
        writeFile(QStringLiteral("norvale_crash_1_2_3.dmp"), "an old dump\n"); // the oldest file

        // Twenty times the cap, from four threads, into the log and the action log, while the
        // folder is measured all along.
        constexpr int kThreads = 4;
        const QString filler(180, QLatin1Char('f'));
        // Each round passes the filler to both logs, 360 characters, so 20971520 / 360 / 4 gives
        // 14563 rounds per thread. Line prefixes come on top.
        const int linesPerThread = int(20 * kCap / (2 * filler.size()) / kThreads);
        std::atomic<int> running {kThreads};
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < kThreads; ++t) {
            // filler and running are captured by reference, so they are declared before the thread
            // list and outlive it. t is copied because the loop changes it.
            threads.emplace_back(QThread::create([t, linesPerThread, &filler, &running] {
                for (int i = 0; i < linesPerThread; ++i) {
                    qInfo("flood %d %d %s", t, i, qUtf8Printable(filler));
                    ActionLog::instance()->ImInfo(QStringLiteral("im_receive_flood"), filler);
                }
                --running;
            }));
            threads.back()->start();
        }
        qint64 largest = 0;
        QElapsedTimer timer;
        timer.start();
        while (running.load() > 0 && timer.elapsed() < 120000) {
            largest = qMax(largest, folderBytes());
            QThread::msleep(5);
        }
        for (auto& thread : threads)
            QVERIFY(thread->wait(10000));
        // The folder may have grown between the last sample and the end of the threads.
        largest = qMax(largest, folderBytes());
        QVERIFY2(largest <= kCap, qPrintable(QStringLiteral("the folder took %1 bytes").arg(largest)));

        // The newest lines are kept, the oldest file went first.
        const QString current
            = PathUtil::joinPath(PathUtil::getLogDir(), LogMgr::instance()->getLogFileName());
        qInfo("the last line of the flood");
        QFile currentFile(current);
        // The file is read without waiting, so the line must have reached it by the time qInfo()
        // returned.
        QVERIFY(currentFile.open(QIODevice::ReadOnly));
        QVERIFY(currentFile.readAll().contains("the last line of the flood"));
        QVERIFY(!QFile::exists(
            PathUtil::joinPath(PathUtil::getLogDir(), QStringLiteral("norvale_crash_1_2_3.dmp"))));

        // The upload sends what is left and marks it as sent.
        const int before = m_server.requestCount(kUploadPath);
        LogUploadMgr::instance()->startUploading();
        // The paths are noted before the files are renamed, to check afterwards what became of
        // each one.
        const QList<QString> sent = LogUploadMgr::instance()->pendingUploadFiles();
        QVERIFY(!sent.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(kUploadPath), before + 1, 10000);
        // The server counts the request before the client has handled its answer, so the marking
        // needs a wait of its own.
        QTRY_VERIFY_WITH_TIMEOUT(LogUploadMgr::instance()->pendingUploadFiles().isEmpty(), 10000);
        // The mark is a new file name: the old path must be gone and the generated one must exist.
        for (const QString& path : sent) {
            QVERIFY2(!QFile::exists(path), qPrintable(path));
            QVERIFY(QFile::exists(LogUploadMgr::generateUploadedFilePathName(path)));
        }
        QVERIFY(folderBytes() <= kCap);
    }

private:
    LocalHttpServer m_server;
};

QTEST_GUILESS_MAIN(TestLogCap)
#include "test_logcap.moc"
