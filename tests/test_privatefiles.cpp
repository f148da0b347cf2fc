// The client's folders and files are its user's alone: folders it makes are 0700 whatever the
// creation mask, folders and files an earlier version left wider are narrowed, what its writers
// create is 0600, and the real program leaves nothing readable by others.
#include "mgr/logmgr.h"
#include "platform/privatefiles.h"
#include "support/testsupport.h"
#include "utility/compressutil.h"
#include "utility/pathutil.h"
#include "utility/settingsutil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

// Gives the permission bits of a path, or -1 if it cannot be read. In -1 every bit is set, so a
// missing path also counts as open in a test against 077 and never passes for a private one.
int modeOf(const QString& path)
{
    struct stat info
    {
    };
    // lstat looks at a link itself, not at what it points to.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask drops the file type: 0100644 of a plain file becomes 0644.
    return static_cast<int>(info.st_mode & 07777);
}

QString octal(int mode)
{
    return QString::number(mode, 8);
}

// Makes a folder or a non-empty file and gives it exactly this mode. Missing parents are made for
// a folder only, and they keep the mode they were created with.
bool makeWide(const QString& path, bool folder, int mode)
{
    if (folder) {
        if (!QDir().mkpath(path))
            return false;
    } else {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("13800000001") <= 0)
            return false;
    }
    // chmod is not subject to the creation mask, so the mode is exact. It comes after the write,
    // since a mode such as 0444 would stop a later opening for writing.
    return ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0;
}

// Entries under root that group or others may use, as "path mode" lines.
QStringList openToOthers(const QString& root)
{
    QStringList found;
    // The iterator below lists only what lies under root, so root itself is checked here.
    if (modeOf(root) & 077)
        found << root + ' ' + octal(modeOf(root));
    // Dot files, sockets and broken links are listed only with Hidden and System. Linked folders
    // are not entered.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Links are passed over because Linux reports 0777 for the link itself, whatever its
        // target allows.
        if (!it.fileInfo().isSymLink() && (modeOf(path) & 077))
            found << path + ' ' + octal(modeOf(path));
    }
    return found;
}

// The creation mask of the desktop's usual sessions while it exists.
class WideMask
{
public:
    // umask returns the mask it replaces, which is kept for the destructor. Under 022 a file asked
    // for with 0666 becomes 0644, so a narrower mode has to come from the code under test.
    WideMask()
        : m_previous(::umask(022))
    {
    }
    // The mask belongs to the whole process. It is put back here also when a failed check returns
    // early from the test.
    ~WideMask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

} // namespace

using PathFunction = QString (*)();
// Lets the data table and QFETCH carry a function pointer in a QVariant.
Q_DECLARE_METATYPE(PathFunction)

class TestPrivateFiles : public QObject
{
    Q_OBJECT

private slots:
    // A failure here makes Qt Test skip all the tests that follow.
    void initTestCase() { QVERIFY(TestSupport::resetUserFolders()); }

    void everyMissingFolderIsMadePrivate()
    {
        WideMask mask;
        QTemporaryDir dir;
        // Only the temporary folder exists yet, so one call has to make three levels, and each is
        // checked, not just the innermost.
        const QString inner = dir.filePath(QStringLiteral("a/b/c"));
        QVERIFY(PathUtil::ensureDir(inner));
        for (const QString& folder : {dir.filePath("a"), dir.filePath("a/b"), inner})
            QCOMPARE(octal(modeOf(folder)), QStringLiteral("700"));
        QVERIFY(!PathUtil::ensureDir(QString()));
    }

    void theClientsFoldersAreNarrowedWhenAskedFor_data()
    {
        QTest::addColumn<PathFunction>("folder");
        QTest::newRow("config") << PathFunction(&PathUtil::getConfigDir);
        QTest::newRow("log-and-dumps") << PathFunction(&PathUtil::getLogDir);
        QTest::newRow("image-cache") << PathFunction(&PathUtil::getDownloadImageDir);
        QTest::newRow("downloads") << PathFunction(&PathUtil::getDownloadResourceDir);
        QTest::newRow("installer") << PathFunction(&PathUtil::getDownloadInstallerDir);
        QTest::newRow("screenshots") << PathFunction(&PathUtil::getCutImageDir);
    }

    void theClientsFoldersAreNarrowedWhenAskedFor()
    {
        QFETCH(PathFunction, folder);
        // The first call makes the folder if need be, so that there is something to widen; the
        // second call below has to narrow a folder that already exists.
        const QString path = folder();
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0755) == 0); // as an earlier version left it
        QCOMPARE(folder(), path);
        QCOMPARE(octal(modeOf(path)), QStringLiteral("700"));
    }

    void whatAnEarlierVersionLeftIsNarrowed()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("data"));
        QVERIFY(makeWide(root, true, 0755));
        QVERIFY(makeWide(root + "/log", true, 0755));
        QVERIFY(makeWide(root + "/log/norvale_13800000001.log", false, 0644));
        QVERIFY(makeWide(root + "/log/installer.run", false, 0755));
        QVERIFY(makeWide(root + "/log/readonly.txt", false, 0444));
        // A link is neither followed nor changed: what it points to is not the client's.
        const QString outside = dir.filePath(QStringLiteral("shared.txt"));
        QVERIFY(makeWide(outside, false, 0644));
        QVERIFY(QFile::link(outside, root + "/log/link.txt"));

        // Five entries change: root, log and the three files in it. The link is not counted, and a
        // second run finds nothing left to change.
        QCOMPARE(PrivateFiles::restrictTree(root), 5);
        QCOMPARE(octal(modeOf(root)), QStringLiteral("700"));
        QCOMPARE(octal(modeOf(root + "/log")), QStringLiteral("700"));
        QCOMPARE(octal(modeOf(root + "/log/norvale_13800000001.log")), QStringLiteral("600"));
        QCOMPARE(octal(modeOf(root + "/log/installer.run")), QStringLiteral("700"));
        // Only the bits of group and others go, the owner's stay: 0444 becomes 0400, as 0755
        // becomes 0700 and 0644 becomes 0600.
        QCOMPARE(octal(modeOf(root + "/log/readonly.txt")), QStringLiteral("400"));
        QCOMPARE(octal(modeOf(outside)), QStringLiteral("644"));
        QCOMPARE(PrivateFiles::restrictTree(root), 0);
    }

    void whatTheWritersCreateIsPrivate()
    {
        WideMask mask;
        // Called after the mask is widened and before the first write, so the files below must
        // come out private in spite of 022.
        PrivateFiles::restrictNewFiles(); // as the program does first thing

        SettingsUtil::setValue(QStringLiteral("login/info"), QStringLiteral("{\"user\":\"13800000001\"}"));
        LogMgr logs;
        QVERIFY(logs.rotateLogFiles());
        const QString log = PathUtil::joinPath(PathUtil::getLogDir(), logs.getLogFileName());
        const QString actionLog = PathUtil::joinPath(PathUtil::getLogDir(), logs.getActionLogFileName());
        const QString zip = PathUtil::joinPath(PathUtil::getLogDir(), QStringLiteral("norvale_upload.zip"));
        QVERIFY(CompressUtil::zipFiles({log, actionLog}, zip));
        QSettings device(PathUtil::getDeviceIniPath(), QSettings::IniFormat);
        device.setValue(QStringLiteral("MyMicGuid"), QStringLiteral("mic-1"));
        // QSettings may delay its writing; sync puts the file on disk before its mode is read.
        device.sync();

        for (const QString& file :
            {SettingsUtil::storeFilePath(), log, actionLog, zip, PathUtil::getDeviceIniPath()})
            QVERIFY2(modeOf(file) == 0600, qPrintable(file + ' ' + octal(modeOf(file))));
    }

    void theProgramLeavesNothingReadableByOthers()
    {
        // The program started below inherits this mask.
        WideMask mask;
        QVERIFY(TestSupport::resetUserFolders());
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("norvale-student"));
        QVERIFY(TestSupport::copyProgram(
            TestSupport::programWithTestHooksPath(QStringLiteral("norvale-student")), program));
        // What an earlier version left: the settings folder and the data folder open to all.
        const QString settingsFolder = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("mirelo");
        const QString dataFolder = QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath("norvale-student");
        QVERIFY(makeWide(settingsFolder, true, 0755));
        QVERIFY(makeWide(settingsFolder + "/old-store.conf", false, 0644));
        // Each level is widened by its own call, since a call sets the mode of the last folder
        // only.
        QVERIFY(makeWide(dataFolder + "/download/image", true, 0755));
        QVERIFY(makeWide(dataFolder + "/download", true, 0755));
        QVERIFY(makeWide(dataFolder, true, 0755));
        QVERIFY(makeWide(dataFolder + "/download/image/avatar.png", false, 0644));
        QVERIFY(makeWide(dataFolder + "/resourceConfig.ini", false, 0644));

        QProcess run;
        // Starts from the test's own environment, so the program gets the same XDG folders as the
        // paths above.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("NORVALE_TEST_EXIT_CODES"), QStringLiteral("0"));
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(program, QStringList());
        // Also false if the program could not be started.
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 0);

        QVERIFY(QFileInfo(dataFolder + "/log").isDir()); // made by this run
        // A folder that is missing after the run is reported too, because its mode reads as -1.
        QStringList open = openToOthers(settingsFolder) + openToOthers(dataFolder);
        QVERIFY2(open.isEmpty(), qPrintable(open.join('\n')));
    }
};

QTEST_GUILESS_MAIN(TestPrivateFiles)
#include "test_privatefiles.moc"
