/*
 * Checks that secret values are turned into three stars before text reaches the log folder. One
 * test runs a table of single lines through LogText::maskSecrets. The other drives the whole path:
 * it sends an address with a token through the page opener, Qt's message functions and the action
 * log, then reads the files back from disk. That second test depends on initTestCase, which
 * empties the folder and has LogMgr rotate its files first.
 */
#include "biz/httpapi/webpageopener.h"
#include "mgr/actionlog.h"
#include "mgr/logmgr.h"
#include "utility/logtext.h"
#include "utility/pathutil.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

// Every file of the log folder, whole.
QString logFolderText()
{
    // The files are joined into one string, so a check on the result covers the ordinary log and
    // the action log together. Subfolders are not searched, and a file that cannot be opened adds
    // nothing.
    QString text;
    const QDir dir(PathUtil::getLogDir());
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

} // namespace

// No log line carries a secret: the handler masks the value of every secret "name=value", in the
// client's own lines and in Qt's, and so does the action log.
class TestLogSecrets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Lines left by an earlier run would be counted by logFolderText as well. The folder goes
        // before init and the rotation, so that the files those two create are not deleted again.
        QDir(PathUtil::getLogDir()).removeRecursively();
        LogMgr::instance()->init();
        QVERIFY(LogMgr::instance()->rotateLogFiles());
    }

    void masking_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // The value ends at the ampersand: abc123 becomes three stars, while uid=7 before it and
        // x=1 after it stay readable.
        QTest::newRow("query-token") << "open https://h.example/m?uid=7&token=abc123&x=1"
                                     << "open https://h.example/m?uid=7&token=***&x=1";
        QTest::newRow("last-item-quoted") << "launch 'https://h.example/m?token=abc123'"
                                          << "launch 'https://h.example/m?token=***'";
        // A secret word also counts as the last part of a name after an underscore, as in
        // user_token and media_key. The row with monkey below is the counterpart: there "key" is
        // merely the end of a longer word.
        QTest::newRow("each-secret-name")
            << "sig=1 signature=2 key=3 password=4 session=5 cookie=6 PHPSESSID=7 user_token=8 media_key=9"
            << "sig=*** signature=*** key=*** password=*** session=*** cookie=*** PHPSESSID=*** "
               "user_token=*** media_key=***";
        QTest::newRow("upper-case-name") << "TOKEN=abc"
                                         << "TOKEN=***";
        // Inside an encoded address %3D stands for the equals sign and %26 for the ampersand, so
        // the value runs from the one to the other and b%3D2 survives.
        QTest::newRow("encoded-inside-another-address")
            << "go?next=https%3A%2F%2Fh.example%2Fm%3Fa%3D1%26token%3Dabc123%26b%3D2"
            << "go?next=https%3A%2F%2Fh.example%2Fm%3Fa%3D1%26token%3D***%26b%3D2";
        // The character just before sig is the F of %3F. Taking letters backwards from the name
        // would give "Fsig", so the escape has to be recognised as a separator.
        QTest::newRow("encoded-after-question-mark") << "go?next=https%3A%2F%2Fh.example%2Fm%3Fsig%3Dabc123"
                                                     << "go?next=https%3A%2F%2Fh.example%2Fm%3Fsig%3D***";
        QTest::newRow("value-ends-at-comma-and-bracket") << "(token=abc, sig=def)"
                                                         << "(token=***, sig=***)";
        QTest::newRow("names-that-are-no-secret") << "uid=7 monkey=1 tokens=2 keyboard=3 a==b"
                                                  << "uid=7 monkey=1 tokens=2 keyboard=3 a==b";
        // An empty value has nothing to hide, and leaving it alone keeps the log truthful about
        // the missing token.
        QTest::newRow("empty-value-stays") << "token=&uid=1"
                                           << "token=&uid=1";
        QTest::newRow("no-name") << "=abc"
                                 << "=abc";
        // Masking twice gives the same text as masking once.
        QTest::newRow("already-masked") << "token=***"
                                        << "token=***";
    }

    void masking()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(LogText::maskSecrets(line), expected);
    }

    // With no browser to open it, the page opener's signed-in address still reaches no log line:
    // Qt's own warning names the whole address.
    void noLineHoldsAToken()
    {
        // Letters, digits and hyphens are left as they are by percent encoding, so the search for
        // this text would also find it in the encoded address logged below.
        const QString token = QStringLiteral("TOKEN-4711-SECRET");
        const QString signature = QStringLiteral("SIG-0815-SECRET");
        // No browser anywhere: no program on the search path, none named by the environment.
        QTemporaryDir emptyPath;
        const QByteArray savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(emptyPath.path()));
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
        const QString page
            = QStringLiteral("https://www.example.org/member?uid=10001&token=%1&lang=en").arg(token);
        QVERIFY(!WebPageOpener::openSignedIn(page, QStringLiteral("member centre")));
        QVERIFY(!WebPageOpener::openPage(page, QStringLiteral("help")));
        qputenv("PATH", savedPath);

        qWarning("loading %s", qUtf8Printable(page));
        qInfo() << QUrl(QStringLiteral("https://h.example/p?sig=%1").arg(signature));
        // The encoded address is passed as an argument and not as the format, because its percent
        // signs would otherwise be read as conversions.
        qCritical("redirect to %s", qUtf8Printable(QString::fromLatin1(QUrl::toPercentEncoding(page))));
        ActionLog::instance()->NormalInfo(QStringLiteral("open_page"), page);

        const QString logged = logFolderText();
        QVERIFY2(!logged.contains(token), qPrintable(logged));
        QVERIFY2(!logged.contains(signature), qPrintable(logged));
        // The lines are there, masked: Qt's own about the address it could not open among them.
        QVERIFY2(logged.count(QStringLiteral("token=***")) >= 4, qPrintable(logged));
        // This form can come from the encoded redirect line, whose equals sign was written as %3D;
        // it does not add to the count of plain token=*** above.
        QVERIFY(logged.contains(QStringLiteral("token%3D***")));
        QVERIFY(logged.contains(QStringLiteral("sig=***")));
        // None of the messages written by the test itself contains openUrl, so that word has to
        // come from the attempts to open the page.
        QVERIFY2(logged.contains(QStringLiteral(" - W - ")) && logged.contains(QStringLiteral("openUrl")),
            qPrintable(logged));
    }
};

// Opening an address through Qt's desktop services needs a GUI application object, which this
// macro creates.
QTEST_MAIN(TestLogSecrets)
#include "test_logsecrets.moc"
