/*
 * Checks where settings, folders and the remembered password end up on disk. The store test copies
 * one helper program into several folders and talks to each copy through runProbe, since the store
 * depends on where the program lies; the other tests call the utilities in this process. They
 * share the user folders that initTestCase resets first, and the defaults expected in
 * valuesAndPossibleId hold only after that reset. The password test ends by deleting the key file,
 * which makes the text it stored unreadable.
 */
#include "support/testsupport.h"
#include "utility/passwordprotector.h"
#include "utility/pathutil.h"
#include "utility/possibleidutil.h"
#include "utility/settingsutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

namespace {

// Returns what the program printed, trimmed. A failure comes back as text too, so the caller's
// comparison fails and shows the program's error output.
QString runProbe(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The exit code is asked for only once the process has finished. A program that never started
    // also ends up here, with nothing after the colon.
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return QStringLiteral("<probe failed: %1>")
            .arg(QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

using PathFunction = std::function<QString()>;
// Lets a QTest data column hold the function, so one test body can serve all the folders.
Q_DECLARE_METATYPE(PathFunction)

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(TestSupport::resetUserFolders()); }

    // Two installations (and a folder name full of characters a file name cannot carry as they are)
    // keep their own stores.
    void programFoldersKeepSeparateStores()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString helper = TestSupport::helperPath(QStringLiteral("settings_probe"));
        const QString first = root.filePath(QStringLiteral("first/settings_probe"));
        const QString second = root.filePath(QStringLiteral("second/settings_probe"));
        const QString odd = root.filePath(QStringLiteral("odd folder: ä*?/settings_probe"));
        // The three copies are the same program, so any difference between their stores comes from
        // the folder alone.
        for (const QString& copy : {first, second, odd})
            QVERIFY2(TestSupport::copyProgram(helper, copy), qPrintable(copy));

        QCOMPARE(runProbe(first, {"set", "some/key", "first"}), QString());
        QCOMPARE(runProbe(odd, {"set", "some/key", "odd"}), QString());
        QCOMPARE(runProbe(first, {"get", "some/key"}), QStringLiteral("first"));
        // The second copy has written nothing; seeing "first" here would mean that the two share a
        // store.
        QCOMPARE(runProbe(second, {"get", "some/key"}), QStringLiteral("<unset>"));
        QCOMPARE(runProbe(odd, {"get", "some/key"}), QStringLiteral("odd"));

        // One plain file per store, straight in the organisation folder.
        const QString firstName = runProbe(first, {"name"});
        // The names are asked of the programs, so the test does not repeat how a folder is turned
        // into a file name.
        const QString oddName = runProbe(odd, {"name"});
        QVERIFY(firstName != oddName);
        const QString storeDir
            = QDir(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))).filePath(QStringLiteral("mirelo"));
        QVERIFY2(QFileInfo::exists(QDir(storeDir).filePath(firstName + ".conf")), qPrintable(firstName));
        QVERIFY2(QFileInfo::exists(QDir(storeDir).filePath(oddName + ".conf")), qPrintable(oddName));
    }

    void valuesAndPossibleId()
    {
        QCOMPARE(SettingsUtil::value(QStringLiteral("never/written"), 42).toInt(), 42);
        // Has to come before the id is set below, as the value stays in the store.
        QCOMPARE(PossibleIdUtil::getPossibleId(), QStringLiteral("unknown"));
        PossibleIdUtil::setPossibleId(QStringLiteral("13800000000"));
        QCOMPARE(PossibleIdUtil::getPossibleId(), QStringLiteral("13800000000"));
        QVERIFY(
            SettingsUtil::getApplicationName().endsWith(QLatin1String("studentstudent_teaching_platform")));
    }

    void madeFoldersAreMadeAgainAfterDeletion_data()
    {
        QTest::addColumn<PathFunction>("path");
        QTest::newRow("log") << PathFunction(&PathUtil::getLogDir);
        QTest::newRow("dump") << PathFunction(&PathUtil::getDumpDir);
        QTest::newRow("config") << PathFunction(&PathUtil::getConfigDir);
        QTest::newRow("cut image") << PathFunction(&PathUtil::getCutImageDir);
        QTest::newRow("download image") << PathFunction(&PathUtil::getDownloadImageDir);
        QTest::newRow("download installer") << PathFunction(&PathUtil::getDownloadInstallerDir);
        QTest::newRow("download resource") << PathFunction(&PathUtil::getDownloadResourceDir);
        // This function takes an argument, so a lambda brings it to the column's type.
        QTest::newRow("material") << PathFunction(
            [] { return PathUtil::getMaterialDir(QStringLiteral("7")); });
        QTest::newRow("resources") << PathFunction(&PathUtil::getResourcesDir);
    }

    void madeFoldersAreMadeAgainAfterDeletion()
    {
        QFETCH(PathFunction, path);
        const QString folder = path();
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(QFileInfo(folder).isAbsolute());
        // The removal must succeed, or the second call would find the old folder and prove
        // nothing.
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(!QFileInfo::exists(folder));
        // The second call must create the folder again, not just return a remembered path.
        QCOMPARE(path(), folder);
        QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
    }

    void fixedPaths()
    {
        QCOMPARE(
            PathUtil::getMaterialDir(QStringLiteral("1")), PathUtil::getMaterialDir(QStringLiteral("2")));
        QCOMPARE(
            PathUtil::getDeviceIniPath(), PathUtil::getConfigDir() + QStringLiteral("/1.8.1.9_device.ini"));
        QCOMPARE(PathUtil::getDumpDir(), PathUtil::getLogDir());
        QVERIFY(PathUtil::getBaseDir().startsWith(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"))));
    }

    // A remembered password is stored only in a form that needs this account's key file.
    void passwordProtection()
    {
        const QString password = QStringLiteral("pässwörd-1234");
        QString stored;
        QVERIFY(PasswordProtector::protect(password, stored));
        QVERIFY(!stored.contains(password));
        QVERIFY(!stored.isEmpty());
        // A file its owner may read and write can report 0x6600, the owner bits plus the current
        // user's. Masked with 0x7077 this gives 0x6000, which is ReadOwner | WriteOwner; any group
        // or other bit would remain and fail the comparison.
        const QFile::Permissions ownerGroupOther(0x7077); // leaves out the "current user" bits
        QCOMPARE(QFile::permissions(PasswordProtector::keyFilePath()) & ownerGroupOther,
            QFile::ReadOwner | QFile::WriteOwner);
        QString back;
        QVERIFY(PasswordProtector::unprotect(stored, back));
        QCOMPARE(back, password);

        QString again;
        QVERIFY(PasswordProtector::protect(password, again));
        QVERIFY2(again != stored, "the same password must not give the same stored text");

        // Skips the three characters "v1:" and decodes the rest. The changed bytes are encoded
        // again, so the text stays well formed and only its content can be the reason for the
        // refusal.
        QByteArray raw = QByteArray::fromBase64(stored.mid(3).toLatin1());
        raw[14] = char(raw.at(14) ^ 0x01); // one bit of the cipher text
        const QString changed = QStringLiteral("v1:") + QString::fromLatin1(raw.toBase64());
        QVERIFY(!PasswordProtector::unprotect(changed, back));
        // back still held the password from the successful call above, so a refusal must empty it.
        QVERIFY(back.isEmpty());
        QVERIFY(!PasswordProtector::unprotect(QStringLiteral("clear text"), back));
        QVERIFY(!PasswordProtector::unprotect(QStringLiteral("v1:!!"), back));

        // Comes last, because stored cannot be read again once its key is gone.
        QVERIFY(QFile::remove(PasswordProtector::keyFilePath()));
        QVERIFY(!PasswordProtector::unprotect(stored, back));
        QVERIFY(back.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
