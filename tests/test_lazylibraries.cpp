#include "biz/whiteboard/pdffile.h"
#include "live/livegstlibrary.h"
#include "platform/lazylibrary.h"
#include "platform/modulelibrary.h"
#include "support/testsupport.h"
#include "widget/joinsoundplayer.h" // links the windows layer, whose list is tested too

#include <QProcess>
#include <QtTest>
#include <dlfcn.h>

// Made in the layers from their lists of functions (src/CMakeLists.txt); GStreamer's is declared in
// live/livegstlibrary.h.
LazyLibrary& pulseLibrary();
LazyLibrary& cryptoLibrary();
LazyLibrary& pahoLibrary();
LazyLibrary& multimediaLibrary();

namespace {
void* const kEmptySlot = reinterpret_cast<void*>(0x1);
}

// The libraries the programs open on first use instead of at start-up, the module of the PDF
// renderer, and the programs' own list of linked libraries.
class TestLazyLibraries : public QObject
{
    Q_OBJECT
private slots:
    void bindsEveryListedFunction()
    {
        const char* const files[] = {"libz.so.1"};
        const char* const symbols[] = {"zlibVersion", "crc32"};
        void* jumpSlots[] = {kEmptySlot, kEmptySlot};
        LazyLibrary library("zlib", files, 1, symbols, 2, jumpSlots);
        QString error;
        QVERIFY2(library.load(&error), qPrintable(error));
        QVERIFY(error.isEmpty());
        QCOMPARE(jumpSlots[0], ::dlsym(RTLD_DEFAULT, "zlibVersion"));
        QCOMPARE(jumpSlots[1], ::dlsym(RTLD_DEFAULT, "crc32"));
        QVERIFY(library.load()); // once bound, bound
    }

    void refusesWhatIsMissing_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("symbol");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing file") << QByteArray("libnorvale-missing.so.0") << QByteArray("zlibVersion")
                                      << "cannot open libnorvale-missing.so.0";
        QTest::newRow("missing function") << QByteArray("libz.so.1") << QByteArray("norvale_no_such_function")
                                          << "lacks norvale_no_such_function";
    }

    void refusesWhatIsMissing()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, symbol);
        QFETCH(QString, reason);
        const char* const files[] = {file.constData()};
        // A present function beside the missing one: no slot is filled unless all can be.
        const char* const symbols[] = {"crc32", symbol.constData()};
        void* jumpSlots[] = {kEmptySlot, kEmptySlot};
        LazyLibrary library("test library", files, 1, symbols, 2, jumpSlots);
        QString error;
        QVERIFY(!library.load(&error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QCOMPARE(jumpSlots[0], kEmptySlot);
        QCOMPARE(jumpSlots[1], kEmptySlot);
        error.clear();
        QVERIFY(!library.load(&error)); // the answer stays
        QVERIFY(error.contains(reason));
    }

    // Every function the lists name is in the libraries of this system: a name that is not would
    // end a program at its first call.
    void theClientsListsBind_data()
    {
        QTest::addColumn<void*>("accessor");
        QTest::newRow("GStreamer") << reinterpret_cast<void*>(&liveGstLibrary);
        QTest::newRow("libpulse") << reinterpret_cast<void*>(&pulseLibrary);
        QTest::newRow("libcrypto") << reinterpret_cast<void*>(&cryptoLibrary);
        QTest::newRow("Paho MQTT") << reinterpret_cast<void*>(&pahoLibrary);
        QTest::newRow("Qt Multimedia") << reinterpret_cast<void*>(&multimediaLibrary);
    }

    void theClientsListsBind()
    {
        QFETCH(void*, accessor);
        LazyLibrary& library = reinterpret_cast<LazyLibrary& (*)()>(accessor)();
        QString error;
        QVERIFY2(library.load(&error), qPrintable(error));
    }

    void findsThePdfModule()
    {
        QString error;
        QVERIFY2(ModuleLibrary::resolve(QString::fromLatin1(kPdfModuleName), kPdfOpenSymbol, &error),
            qPrintable(error));
        QVERIFY(!ModuleLibrary::findModule(QString::fromLatin1(kPdfModuleName)).isEmpty());
    }

    void reportsWhatIsMissingOfAModule()
    {
        QString error;
        QVERIFY(!ModuleLibrary::resolve(QStringLiteral("norvale-missing"), "anything", &error));
        QVERIFY2(error.contains(QStringLiteral("module libnorvale-missing.so not found")), qPrintable(error));
        QVERIFY(
            !ModuleLibrary::resolve(QString::fromLatin1(kPdfModuleName), "norvale_no_such_entry", &error));
        QVERIFY2(error.contains(QStringLiteral("has no entry norvale_no_such_entry")), qPrintable(error));
    }

    // The libraries that a program opens on first use are none of the ones it links: starting it
    // loads none of them.
    void programsDoNotLinkTheLibrariesOpenedOnFirstUse_data()
    {
        QTest::addColumn<QString>("library");
        for (const char* name : {"libgstreamer-1.0", "libgobject-2.0", "libpoppler", "libQt5Multimedia",
                 "libpulse", "libpaho-mqtt3", "libcrypto", "libssl"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void programsDoNotLinkTheLibrariesOpenedOnFirstUse()
    {
        QFETCH(QString, library);
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"),
            {TestSupport::programWithTestHooksPath(QStringLiteral("norvale-student"))});
        if (!ldd.waitForStarted(5000))
            QSKIP("ldd is not installed");
        QVERIFY(ldd.waitForFinished(30000));
        QCOMPARE(ldd.exitCode(), 0);
        const QString linked = QString::fromLocal8Bit(ldd.readAllStandardOutput());
        QVERIFY(linked.contains(QStringLiteral("libQt5Widgets"))); // the list was read
        QVERIFY2(!linked.contains(library), qPrintable(linked));
    }
};

QTEST_GUILESS_MAIN(TestLazyLibraries)
#include "test_lazylibraries.moc"
