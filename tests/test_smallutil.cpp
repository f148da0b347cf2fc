/*
 * Pins down the results of small helpers for hashing, download names, network error texts, pair
 * splitting, line measuring, fixed-buffer text and file listing. Most tests are table driven: Qt
 * Test calls the function ending in _data first, then runs the test of the same name once per row,
 * which reads its columns with QFETCH. longestLine and listFiles have no table and check several
 * calls in sequence. The helpers' log messages are part of what is checked, since an expected
 * message that never arrives fails the test.
 */
#include "platform/signalsafetext.h"
#include "utility/filelistutil.h"
#include "utility/hashutil.h"
#include "utility/networkerrorutil.h"
#include "utility/pathutil.h"
#include "utility/stringutility.h"

#include <QFile>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QtTest>

class TestSmallUtil : public QObject
{
    Q_OBJECT
private slots:
    void md5HexOfUtf8Bytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hex");
        QTest::newRow("empty") << QString() << QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");
        QTest::newRow("abc") << QStringLiteral("abc") << QStringLiteral("900150983cd24fb0d6963f7d28e17f72");
        // Two characters that take six bytes in UTF-8; hashing them in another encoding would give
        // a different digest, so this row fixes the encoding.
        QTest::newRow("chinese-as-utf8")
            << QStringLiteral("中文") << QStringLiteral("a7bac2239fcdcb3a067903d8077c4a07");
    }

    void md5HexOfUtf8Bytes()
    {
        QFETCH(QString, text);
        QFETCH(QString, hex);
        QCOMPARE(HashUtil::md5Hex(text), hex);
    }

    void downloadFileName_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        // The suffix comes from the path alone: ?x=1 must not end up behind .png.
        QTest::newRow("suffix-without-query") << QStringLiteral("http://h.example/a/b.png?x=1")
                                              << QStringLiteral("052213e2a47f42969236e3229780a047.png");
        QTest::newRow("no-suffix") << QStringLiteral("http://h.example/dir/file")
                                   << QStringLiteral("f4018e5c2dafd48ef5346d1506451b85");
        // The dot in a.b belongs to a folder, so the name c has no suffix and the result is 32 hex
        // digits only.
        QTest::newRow("dot-only-in-folder")
            << QStringLiteral("http://h.example/a.b/c") << QStringLiteral("a3ac2c4901b065846fc22e37aedb48b2");
        // The suffix keeps its upper case: .JPG is not turned into .jpg.
        QTest::newRow("percent-encoded-name") << QStringLiteral("http://h.example/p/%E5%9B%BE.JPG")
                                              << QStringLiteral("7fb2bbc3547594e754bedbc0db0f2f59.JPG");
        // Decoding %2F yields slashes and .. parts, but only the .sh suffix may reach the file
        // name; otherwise the joined path could leave the download folder.
        QTest::newRow("encoded-slashes-stay-in-folder") << QStringLiteral(
            "http://h.example/a/..%2F..%2Fevil.sh") << QStringLiteral("3c19b08824f7c84819c771ebb775fe50.sh");
    }

    void downloadFileName()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(PathUtil::getDownloadFileName(url), name);
        const QString path = PathUtil::getDownloadImageFilePath(url);
        QCOMPARE(QFileInfo(path).fileName(), name);
        // The file must lie directly in the download folder, which also has to exist by the time
        // it is asked for.
        QCOMPARE(QFileInfo(path).absolutePath(), PathUtil::getDownloadImageDir());
        QVERIFY(QFileInfo(PathUtil::getDownloadImageDir()).isDir());
    }

    void networkErrors_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // Code 0 means no error, so both name and text are empty.
        QTest::newRow("0") << 0 << QString() << QString();
        QTest::newRow("1") << 1 << QStringLiteral("ConnectionRefusedError") << QStringLiteral("连接被拒绝");
        QTest::newRow("2") << 2 << QStringLiteral("RemoteHostClosedError") << QStringLiteral("远程主机关闭");
        QTest::newRow("3") << 3 << QStringLiteral("HostNotFoundError") << QStringLiteral("无法连接服务器");
        QTest::newRow("4") << 4 << QStringLiteral("TimeoutError") << QStringLiteral("连接超时");
        QTest::newRow("5") << 5 << QStringLiteral("OperationCanceledError") << QStringLiteral("操作被取消");
        // From here on the codes have no translated text, and errorText falls back to the same
        // string as errorName.
        QTest::newRow("99") << 99 << QStringLiteral("UnknownNetworkError")
                            << QStringLiteral("UnknownNetworkError");
        QTest::newRow("201") << 201 << QStringLiteral("ContentAccessDenied")
                             << QStringLiteral("ContentAccessDenied");
        QTest::newRow("204") << 204 << QStringLiteral("AuthenticationRequiredError")
                             << QStringLiteral("AuthenticationRequiredError");
        QTest::newRow("499") << 499 << QStringLiteral("UnknownServerError")
                             << QStringLiteral("UnknownServerError");
        // Codes inside a gap, below zero or past the last listed value give empty strings rather
        // than one of the Unknown names.
        QTest::newRow("undefined-50") << 50 << QString() << QString();
        QTest::newRow("negative") << -1 << QString() << QString();
        QTest::newRow("500") << 500 << QString() << QString();
    }

    void networkErrors()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QCOMPARE(NetworkErrorUtil::errorName(code), name);
        QCOMPARE(NetworkErrorUtil::errorText(code), text);
    }

    void splitPair_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Blanks around both parts are trimmed, so " color : red " gives color and red.
        QTest::newRow("spaced") << QStringLiteral(" color : red ") << true << QStringLiteral("color")
                                << QStringLiteral("red");
        // Only the first separator splits; later ones stay in the value, as in a and b:c.
        QTest::newRow("first-colon") << QStringLiteral("a:b:c") << true << QStringLiteral("a")
                                     << QStringLiteral("b:c");
        // A lone separator still counts as a pair, with both sides empty.
        QTest::newRow("empty-sides") << QStringLiteral(":") << true << QString() << QString();
        // On failure the output arguments keep what the caller had in them, so the expected values
        // are the presets from splitPair().
        QTest::newRow("no-colon") << QStringLiteral("color red") << false << QStringLiteral("untouched-key")
                                  << QStringLiteral("untouched-value");
    }

    void splitPair()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QString gotKey = QStringLiteral("untouched-key");
        QString gotValue = QStringLiteral("untouched-value");
        // Must be registered before the call that logs. It is limited to failing rows because a
        // registered message that never comes would fail the good ones.
        if (!ok)
            QTest::ignoreMessage(
                QtCriticalMsg, qPrintable(QStringLiteral("style:%1 doesn't contain : sign").arg(text)));
        QCOMPARE(StringUtility::splitPair(text, QStringLiteral(":"), gotKey, gotValue), ok);
        QCOMPARE(gotKey, key);
        QCOMPARE(gotValue, value);
    }

    void longestLine()
    {
        QFont font;
        font.setPixelSize(14);
        const QFontMetrics metrics(font);
        // The value -1 can be neither a width nor an index found here, so it shows whether the
        // empty list left both outputs alone.
        int width = -1;
        int index = -1;

        QTest::ignoreMessage(QtWarningMsg, "lines is empty.");
        QVERIFY(!StringUtility::getLongestLine(font, {}, width, index));
        QCOMPARE(width, -1);
        QCOMPARE(index, -1);

        const QStringList lines {
            QStringLiteral("ab"), QStringLiteral("a much longer line"), QStringLiteral("mid line")};
        // The width depends on the installed font, so the pattern accepts any digits there but
        // fixes the index and the text.
        QTest::ignoreMessage(QtInfoMsg,
            QRegularExpression(QStringLiteral("^maxWide:\\d+ maxIndex:1 LongestText:a much longer line$")));
        QVERIFY(StringUtility::getLongestLine(font, lines, width, index));
        QCOMPARE(index, 1);
        // Measured with the same font instead of a fixed pixel count, which would differ between
        // machines.
        QCOMPARE(width, metrics.horizontalAdvance(lines.at(1)));

        // Equal widths keep the first line.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("maxIndex:0 ")));
        QVERIFY(StringUtility::getLongestLine(
            font, {QStringLiteral("same"), QStringLiteral("same")}, width, index));
        QCOMPARE(index, 0);
    }

    // The texts the crash handler builds in fixed buffers: cut to fit, always terminated.
    void signalSafeTexts_data()
    {
        QTest::addColumn<QByteArray>("built");
        QTest::addColumn<QByteArray>("expected");
        // Eight bytes hold seven characters and the terminator. The buffer can be reused for each
        // row because QByteArray copies the text up to the terminator at once.
        char buffer[8];
        SignalSafeText::joinTexts(buffer, sizeof(buffer), "ab", "cd", "ef");
        QTest::newRow("join") << QByteArray(buffer) << QByteArray("abcdef");
        // The ten characters abcdefghij are cut to the first seven, in the middle of the second
        // part.
        SignalSafeText::joinTexts(buffer, sizeof(buffer), "abcd", "efgh", "ij");
        QTest::newRow("join-cut-to-fit") << QByteArray(buffer) << QByteArray("abcdefg");
        // A null part is skipped and does not end the join, so c still follows a.
        SignalSafeText::joinTexts(buffer, sizeof(buffer), "a", nullptr, "c");
        QTest::newRow("join-skips-null") << QByteArray(buffer) << QByteArray("ac");
        // The sign takes a place too: -1234567 has eight characters, so the last digit is dropped.
        SignalSafeText::formatDecimal(-1234567, buffer, sizeof(buffer));
        QTest::newRow("decimal-negative-cut") << QByteArray(buffer) << QByteArray("-123456");
        char wide[32];
        // Written as a subtraction because 9223372036854775808 does not fit a signed 64-bit
        // literal. Its positive counterpart does not fit either, so formatting by plain negation
        // would overflow.
        SignalSafeText::formatDecimal(-9223372036854775807LL - 1, wide, sizeof(wide));
        QTest::newRow("decimal-smallest") << QByteArray(wide) << QByteArray("-9223372036854775808");
        SignalSafeText::Text text(wide, sizeof(wide));
        // The second argument is the minimum digit count: beef is padded to eight digits after the
        // 0x prefix, and 7 becomes 007. The calls chain and append to the same buffer.
        text.addHex(0xbeef, 8).addChar(' ').addUnsigned(7, 3);
        QTest::newRow("hex-and-padding") << QByteArray(wide) << QByteArray("0x0000beef 007");
        QTest::newRow("base-name") << QByteArray(SignalSafeText::baseName("/a/b/dump.dmp"))
                                   << QByteArray("dump.dmp");
        QTest::newRow("base-name-no-folder")
            << QByteArray(SignalSafeText::baseName("dump.dmp")) << QByteArray("dump.dmp");
    }

    void signalSafeTexts()
    {
        QFETCH(QByteArray, built);
        QFETCH(QByteArray, expected);
        // The helpers already ran while the table was built; only the comparison is left here.
        QCOMPARE(built, expected);
    }

    void listFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Two names match norvale_* and one does not. Each file is created empty and closed when
        // its QFile goes out of scope.
        for (const char* name : {"norvale_a.log", "norvale_b.action.log", "other.log"}) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // This folder matches the pattern as well, so it would raise the count to 4 if folders
        // were listed.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("norvale_folder")));

        QVector<FileListEntry> entries {FileListEntry {QStringLiteral("kept"), QDateTime()}};
        FileListUtil::listFiles(entries, dir.filePath(QStringLiteral("norvale_*")));
        QCOMPARE(entries.size(), 3); // appended after what was there; folders are not files
        QCOMPARE(entries.first().fileName, QStringLiteral("kept"));
        QStringList names;
        // Starts at 1 because entry 0 is the one put in beforehand, whose time is invalid.
        for (int i = 1; i < entries.size(); ++i) {
            names << entries.at(i).fileName;
            QVERIFY(entries.at(i).creationTime.isValid());
            QCOMPARE(entries.at(i).creationTime.timeSpec(), Qt::UTC);
            // Ten minutes either way allows for slow machines and coarse file times, yet still
            // catches a local time wrongly labelled as UTC in zones further off than that.
            QVERIFY(qAbs(entries.at(i).creationTime.secsTo(QDateTime::currentDateTimeUtc())) < 600);
        }
        // Sorted first, so the test does not depend on the order in which the files are listed.
        names.sort();
        QCOMPARE(
            names, QStringList({QStringLiteral("norvale_a.log"), QStringLiteral("norvale_b.action.log")}));

        QVector<FileListEntry> none;
        // A missing folder and a pattern without matches both add nothing to the list.
        FileListUtil::listFiles(none, dir.filePath(QStringLiteral("missing/norvale_*")));
        FileListUtil::listFiles(none, dir.filePath(QStringLiteral("nothing_*")));
        QVERIFY(none.isEmpty());
    }
};

// Needs the variant with a GUI application object, because longestLine uses QFont and
// QFontMetrics.
QTEST_MAIN(TestSmallUtil)
#include "test_smallutil.moc"
