#include "biz/whiteboard/pdffile.h"
#include "live/liveenginemodule.h"
#include "platform/modulelibrary.h"
#include "platform/systemvolumesource.h"
#include "support/testsupport.h"
#include "utility/widget/mediaplayer.h"

#include <QProcess>
#include <QSet>
#include <QtTest>

namespace {
// The libraries that ldd lists for file.
QString linkedLibraries(const QString& file)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {file});
    if (!ldd.waitForStarted(5000) || !ldd.waitForFinished(30000) || ldd.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(ldd.readAllStandardOutput());
}

// The paths of the libraries in ldd's list.
QStringList libraryPaths(const QString& lddList)
{
    QStringList paths;
    for (const QString& line : lddList.split(QLatin1Char('\n'))) {
        const int arrow = line.indexOf(QStringLiteral(" => /"));
        if (arrow >= 0)
            paths << line.mid(arrow + 4).section(QLatin1Char(' '), 0, 0);
        else if (line.trimmed().startsWith(QLatin1Char('/'))) // the dynamic loader
            paths << line.trimmed().section(QLatin1Char(' '), 0, 0);
    }
    return paths;
}

// The dynamic symbols that file defines (or, with undefined, needs and has no weak stand-in for),
// without their version names.
QSet<QString> dynamicSymbols(const QString& file, bool undefined)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"),
        {QStringLiteral("-D"),
            undefined ? QStringLiteral("--undefined-only") : QStringLiteral("--defined-only"), file});
    QSet<QString> symbols;
    if (!nm.waitForStarted(5000) || !nm.waitForFinished(30000) || nm.exitCode() != 0)
        return symbols;
    const QStringList lines = QString::fromLocal8Bit(nm.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        if (fields.size() < 2 || (undefined && fields.at(fields.size() - 2) != QLatin1String("U")))
            continue;
        symbols.insert(fields.last().section(QLatin1Char('@'), 0, 0));
    }
    return symbols;
}
} // namespace

// The modules beside the programs that hold the heavy libraries (the PDF renderer, the live engine,
// the media players and the system volume), and the programs' own list of linked libraries.
class TestModules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ldd")).isEmpty())
            QSKIP("ldd is not installed");
    }

    // The modules that need nothing of the client load into any program.
    void entriesLoad_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QByteArray>("symbol");
        QTest::newRow("pdf") << QString::fromLatin1(kPdfModuleName) << QByteArray(kPdfOpenSymbol);
        QTest::newRow("system volume")
            << QString::fromLatin1(kVolumeModuleName) << QByteArray(kSystemVolumeSourceSymbol);
    }

    void entriesLoad()
    {
        QFETCH(QString, module);
        QFETCH(QByteArray, symbol);
        QString error;
        QVERIFY2(ModuleLibrary::resolve(module, symbol.constData(), &error), qPrintable(error));
    }

    // The live and media modules take what they use of the client (the engine's and the player's
    // interfaces, the event dispatcher, the start-up settings) from the program that loads them, and
    // bind it as they load: both programs export every such symbol.
    void programsExportWhatTheModulesTake_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("module");
        for (const char* program : {"norvale-student", "norvale-teacher"}) {
            for (const char* module : {kLiveModuleName, kMediaModuleName})
                QTest::addRow("%s %s", program, module)
                    << QString::fromLatin1(program) << QString::fromLatin1(module);
        }
    }

    void programsExportWhatTheModulesTake()
    {
        QFETCH(QString, program);
        QFETCH(QString, module);
        const QString modulePath = ModuleLibrary::findModule(module);
        QVERIFY2(!modulePath.isEmpty(), qPrintable(module));
        QSet<QString> taken = dynamicSymbols(modulePath, true);
        QVERIFY(taken.size() > 10); // the list was read
        for (const QString& library : libraryPaths(linkedLibraries(modulePath)))
            taken.subtract(dynamicSymbols(library, false));
        QVERIFY2(!taken.isEmpty(), "the module takes nothing of the client: the check sees nothing");
        const QSet<QString> exported = dynamicSymbols(TestSupport::programPath(program), false);
        taken.subtract(exported);
        QStringList missing = taken.values();
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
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

    // The programs link none of the heavy libraries; each module links its own.
    void programsLinkNoHeavyLibrary_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("library");
        for (const char* program : {"norvale-student", "norvale-teacher"}) {
            for (const char* library :
                {"libgstreamer-1.0", "libgstwebrtc-1.0", "libQt5Multimedia", "libpulse.", "libpoppler"})
                QTest::addRow("%s %s", program, library)
                    << QString::fromLatin1(program) << QString::fromLatin1(library);
        }
    }

    void programsLinkNoHeavyLibrary()
    {
        QFETCH(QString, program);
        QFETCH(QString, library);
        const QString linked = linkedLibraries(TestSupport::programPath(program));
        QVERIFY2(linked.contains(QStringLiteral("libQt5Widgets")), qPrintable(linked)); // the list was read
        QVERIFY2(linked.contains(QStringLiteral("libpaho-mqtt3as")), qPrintable(linked)); // linked as usual
        QVERIFY2(!linked.contains(library), qPrintable(linked));
    }

    void modulesLinkTheirLibraries_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("library");
        QTest::newRow("live GStreamer")
            << QString::fromLatin1(kLiveModuleName) << QStringLiteral("libgstreamer-1.0");
        QTest::newRow("live WebRTC") << QString::fromLatin1(kLiveModuleName)
                                     << QStringLiteral("libgstwebrtc-1.0");
        QTest::newRow("media Qt Multimedia")
            << QString::fromLatin1(kMediaModuleName) << QStringLiteral("libQt5MultimediaWidgets");
        QTest::newRow("media libpulse")
            << QString::fromLatin1(kMediaModuleName) << QStringLiteral("libpulse.");
        QTest::newRow("pdf Poppler") << QString::fromLatin1(kPdfModuleName)
                                     << QStringLiteral("libpoppler-qt5");
    }

    void modulesLinkTheirLibraries()
    {
        QFETCH(QString, module);
        QFETCH(QString, library);
        const QString path = ModuleLibrary::findModule(module);
        QVERIFY2(!path.isEmpty(), qPrintable(module));
        const QString linked = linkedLibraries(path);
        QVERIFY2(linked.contains(library), qPrintable(linked));
    }
};

QTEST_GUILESS_MAIN(TestModules)
#include "test_modules.moc"
