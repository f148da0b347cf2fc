/*
 * Checks how a master volume reading becomes a percentage, and that a failed reading gives the
 * fallback of 30. A fake source feeds fixed readings to the conversion, while the other tests take
 * the real path, one without a sound server and one against a local socket that never answers.
 * That last test reads on a worker thread, because the main thread's event loop has to accept the
 * connection.
 */
#include "platform/modulelibrary.h"
#include "platform/systemvolumesource.h"
#include "utility/systemvolumeutil.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>
#include <pulse/def.h>

namespace {

class FixedVolumeSource : public SystemVolumeSource
{
public:
    FixedVolumeSource(bool ok, double scalar)
        : m_ok(ok)
        , m_scalar(scalar)
    {
    }
    bool readMasterVolume(double& scalar, int& errorCode) override
    {
        if (!m_ok) {
            // The scalar is left unwritten on failure, so the caller must go by the return value.
            // The code is negative, as libpulse calls return their errors.
            errorCode = -PA_ERR_CONNECTIONREFUSED;
            return false;
        }
        scalar = m_scalar;
        return true;
    }

private:
    bool m_ok;
    double m_scalar;
};

// Reads the volume through libpulse on a worker thread while the test's event loop keeps running.
struct PulseRead
{
    // Set last by the worker, so a thread that sees it true also sees the plain fields written
    // before it.
    std::atomic<bool> done {false};
    // Starts as true, and volume as -1, so the checks for a failed read cannot pass on values
    // nobody wrote.
    bool ok = true;
    int errorCode = 0;
    int volume = -1;
};

// The media module's source of the desktop's volume, as SystemVolumeUtil makes it.
std::unique_ptr<SystemVolumeSource> pulseSource(int timeoutMs)
{
    QString error;
    const auto entry = reinterpret_cast<SystemVolumeSourceEntry>(
        ModuleLibrary::resolve(QString::fromLatin1(kVolumeModuleName), kSystemVolumeSourceSymbol, &error));
    if (!entry)
        qWarning().noquote() << error;
    return std::unique_ptr<SystemVolumeSource>(entry ? entry(timeoutMs) : nullptr);
}

// Returns the thread unstarted, and the caller deletes it. The lambda shares ownership of the
// source but holds read by reference, so read must outlive the thread.
QThread* startPulseRead(PulseRead& read, std::shared_ptr<SystemVolumeSource> source)
{
    return QThread::create([&read, source] {
        double scalar = 0;
        read.ok = source->readMasterVolume(scalar, read.errorCode);
        read.volume = SystemVolumeUtil::getSystemVolume(*source);
        read.done = true;
    });
}

} // namespace

class TestSystemVolume : public QObject
{
    Q_OBJECT
private slots:
    void percentFromScalar_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("scalar");
        QTest::addColumn<int>("volume");
        QTest::newRow("silent") << true << 0.0 << 0;
        QTest::newRow("full") << true << 1.0 << 100;
        // 0.455 is 45.5 percent and goes up to 46, while 0.454 is 45.4 and goes down to 45.
        QTest::newRow("rounds-half-up") << true << 0.455 << 46;
        QTest::newRow("rounds-down") << true << 0.454 << 45;
        QTest::newRow("amplified-stops-at-100") << true << 1.5 << 100;
        // NaN compares false with every number, so limiting the range is not enough to catch it;
        // it has to end in the fallback.
        QTest::newRow("not-a-number") << true << qQNaN() << 30;
        QTest::newRow("unreadable") << false << 0.7 << 30;
    }

    void percentFromScalar()
    {
        QFETCH(bool, ok);
        QFETCH(double, scalar);
        QFETCH(int, volume);
        FixedVolumeSource source(ok, scalar);
        QCOMPARE(SystemVolumeUtil::getSystemVolume(source), volume);
    }

    // No sound server runs for the tests (their runtime folder is private), so the real path must
    // give the fallback.
    void noSoundServerGivesThirty()
    {
        QCOMPARE(SystemVolumeUtil::getSystemVolume(), SystemVolumeUtil::kFallbackVolume);
    }

    // A server that accepts the connection and then never answers must not hold the caller.
    void silentServerTimesOutWithThirty()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString socketPath = dir.filePath(QStringLiteral("native"));
        QLocalServer server;
        QVERIFY2(server.listen(socketPath), qPrintable(server.errorString()));
        QList<QLocalSocket*> accepted;
        // Runs from the main thread's event loop, which the QTRY wait below keeps turning. The
        // accepted sockets are children of the server and go with it.
        connect(&server, &QLocalServer::newConnection, this, [&] {
            while (server.hasPendingConnections())
                accepted << server.nextPendingConnection(); // kept open, never answered
        });
        // An empty result is taken as unset when the variable is put back after the read.
        const QByteArray oldServer = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(socketPath));

        PulseRead read;
        std::shared_ptr<SystemVolumeSource> source = pulseSource(300);
        QVERIFY(source);
        QThread* thread = startPulseRead(read, source);
        thread->start();
        QTRY_VERIFY_WITH_TIMEOUT(read.done.load(), 15000);
        // The done flag is set inside the thread's function, so the thread may still be finishing;
        // it must have ended before it is deleted.
        QVERIFY(thread->wait(5000));
        delete thread;
        if (oldServer.isEmpty())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", oldServer);

        QVERIFY(!accepted.isEmpty()); // the fixture really was reached
        QVERIFY(!read.ok);
        QCOMPARE(read.errorCode, -PA_ERR_TIMEOUT);
        QCOMPARE(read.volume, SystemVolumeUtil::kFallbackVolume);
    }
};

QTEST_GUILESS_MAIN(TestSystemVolume)
#include "test_systemvolume.moc"
