/*
 * Checks the lookup of interface texts by key and language type, and the installing of Qt's own
 * translations. The lookup rules run on separate tables loaded from small files in a temporary
 * directory. The completeness and thread tests use the process-wide table, which they never
 * initialise themselves. The last test installs a translator for the whole process, starting from
 * a state in which none is active.
 */
#include "mgr/languageinternationalization.h"
#include "utility/translatelanguage.h"

#include <QTemporaryDir>
#include <QThread>
#include <QTranslator>
#include <QtTest>

namespace {

// Each element is one lookup case, and their order matters where ids repeat or are empty. The XML
// declaration follows the opening parenthesis directly, because nothing, not even a line break,
// may come before it.
const char* const kFixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<languages>
  <!-- a comment among the elements is skipped -->
  <text id="cancel"><en>Cancel</en><cn>取消</cn></text>
  <text id="Cancel"><en>CANCEL</en><cn>大写取消</cn></text>
  <text id="dup"><en>first</en></text>
  <text id="dup"><en>second</en><cn>第二</cn></text>
  <text id="reversed"><cn>中文在前</cn><en>Chinese first</en></text>
  <text><en>no id</en><cn>无编号</cn></text>
  <text id=""><en>empty id</en><cn>空编号</cn></text>
  <text id="spaced"><en> has left</en><cn>已离开</cn></text>
  <text id="nested"><other>x</other><en>after <b>bold</b> text</en></text>
</languages>
)";

// Gives the path of the written file, or an empty string if opening failed or fewer bytes were
// written than given. The file closes on return, so the content is complete before a table reads
// it.
QString writeFixture(const QTemporaryDir& dir, const QByteArray& content)
{
    const QString path = dir.filePath(QStringLiteral("languagesdoc.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

// Every key the client looks up, with the number of value markers its texts must hold.
const QVector<QPair<const char*, int>> kShippedKeys {{"allclear", 0}, {"alreadylatestversion", 0},
    {"alreadyleftclassroom", 0}, {"backendSysFlag", 0}, {"cameraNotOpen", 0}, {"cancel", 0}, {"Cancel", 0},
    {"cannotplayvideo", 0}, {"changePlatform", 0}, {"choosepicture", 0}, {"classOver", 0}, {"classStart", 1},
    {"classTime", 3}, {"ConfigFiles", 0}, {"countDownEnd", 0}, {"countDownStart", 1}, {"day", 1},
    {"dontsupport", 0}, {"downloadedtoinstall", 0}, {"downloading", 0}, {"downloadingfailedtoretry", 0},
    {"exitApp", 0}, {"hour", 1}, {"Imagestype", 0}, {"isPlayingVideo", 0}, {"localetime", 0},
    {"loginedonanotherdevice", 0}, {"Me", 0}, {"minTaskbar", 0}, {"minTray", 0}, {"minute", 1}, {"mirelo", 0},
    {"newversionreminder", 0}, {"noclass", 0}, {"noMoreNotice", 0}, {"norecord", 0}, {"norecord2", 0},
    {"noReview", 0}, {"Norvale", 0}, {"notanymicrophonedevices", 0}, {"notanyspeakerdevices", 0},
    {"notcomingyet", 0}, {"notmorethan", 0}, {"notpluggedcameradevice", 0}, {"notToday", 0}, {"Ok", 0},
    {"oldPlatform", 0}, {"OpenDirectory", 0}, {"Openfile", 0}, {"pleasebepatient", 0}, {"pluggedout", 0},
    {"prepare", 0}, {"pressshift", 0}, {"record", 0}, {"requestReview", 0}, {"resourcesdownload", 0},
    {"review", 0}, {"second", 1}, {"selecteSomeOne", 0}, {"serverfailed", 0},
    {"startclassfailedchecknetwork", 0}, {"suretoleaveclassroom", 0}, {"suretoleaveplatform", 0},
    {"switchclass", 0}, {"upgrading", 0}, {"versioncontent", 2}, {"versiontoupgrade", 1},
    {"videoerrorenteragain", 0}, {"waitstudentsready", 0}, {"webReview", 0}, {"wrongkey", 0}};

} // namespace

class TestTranslatelanguage : public QObject
{
    Q_OBJECT
private slots:
    void lookupRules_data()
    {
        // The rows show the types: 0 goes by the role of the build, 1 is English, 2 is Chinese.
        // Other numbers, such as 3 or -1, give an empty text instead of falling back to a
        // language.
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("by-role-is-chinese-for-student")
            << QStringLiteral("cancel") << 0 << QStringLiteral("取消");
        QTest::newRow("english") << QStringLiteral("cancel") << 1 << QStringLiteral("Cancel");
        QTest::newRow("chinese") << QStringLiteral("cancel") << 2 << QStringLiteral("取消");
        QTest::newRow("keys-are-case-sensitive") << QStringLiteral("Cancel") << 1 << QStringLiteral("CANCEL");
        QTest::newRow("first-duplicate-wins") << QStringLiteral("dup") << 1 << QStringLiteral("first");
        // The first "dup" has no Chinese child, and the search stops there: the second element's
        // text is neither used nor merged in.
        QTest::newRow("first-duplicate-wins-even-without-child") << QStringLiteral("dup") << 2 << QString();
        QTest::newRow("cn-before-en-cn") << QStringLiteral("reversed") << 2 << QStringLiteral("中文在前");
        QTest::newRow("cn-before-en-en")
            << QStringLiteral("reversed") << 1 << QStringLiteral("Chinese first");
        // An element without an id is treated like one with an empty id. It stands before the
        // element with id="" in the fixture, so its text wins.
        QTest::newRow("empty-key-matches-missing-id") << QString() << 1 << QStringLiteral("no id");
        QTest::newRow("type-3") << QStringLiteral("cancel") << 3 << QString();
        QTest::newRow("negative-type") << QStringLiteral("cancel") << -1 << QString();
        QTest::newRow("absent-key") << QStringLiteral("nothere") << 1 << QString();
        QTest::newRow("leading-space-kept") << QStringLiteral("spaced") << 1 << QStringLiteral(" has left");
        // Text inside child tags counts as well: "after ", "bold" and " text" are joined in
        // document order.
        QTest::newRow("all-character-data")
            << QStringLiteral("nested") << 1 << QStringLiteral("after bold text");
    }

    void lookupRules()
    {
        QFETCH(QString, key);
        QFETCH(int, type);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = writeFixture(dir, kFixture);
        QVERIFY(!path.isEmpty());
        // A fresh table for each row, so nothing carries over and the shared instance stays
        // untouched.
        Translatelanguage table;
        table.init(path);
        QCOMPARE(table.getText(key, type), text);
    }

    void unreadableFileGivesEmptyTexts_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<QString>("initMessage");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("文件打开失败:");
        // The text element is still open when the end tag of languages arrives, which makes the
        // XML invalid. Its English text has already gone by at that point, so looking up "a" shows
        // that a half-read table gives nothing.
        QTest::newRow("broken-xml") << QByteArray("<languages><text id=\"a\"><en>x</en></languages>")
                                    << QStringLiteral("parse file failed at line");
    }

    void unreadableFileGivesEmptyTexts()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, initMessage);
        QTemporaryDir dir;
        const QString path
            = content.isEmpty() ? dir.filePath(QStringLiteral("missing.xml")) : writeFixture(dir, content);
        Translatelanguage table;
        // Expected messages are announced before the call that logs them; QtTest fails the test if
        // one does not arrive. The second is matched by its beginning, since details follow it,
        // and is escaped so that its characters count literally.
        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("filePath:") + path));
        QTest::ignoreMessage(
            QtInfoMsg, QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(initMessage)));
        table.init(path);
        for (const QString& key : {QStringLiteral("a"), QStringLiteral("cancel")}) {
            // Each lookup on a table that failed to load logs once more, hence one announcement
            // per call.
            QTest::ignoreMessage(QtInfoMsg, "xml文件加载失败");
            QCOMPARE(table.getText(key, 1), QString());
        }
    }

    // The table beside the program holds every key in both languages with its value markers.
    void shippedTableIsComplete()
    {
        Translatelanguage* table = Translatelanguage::instance();
        for (const auto& entry : kShippedKeys) {
            const QString key = QString::fromLatin1(entry.first);
            for (int type : {1, 2}) {
                const QString text = table->getText(key, type);
                QVERIFY2(!text.trimmed().isEmpty(),
                    qPrintable(QStringLiteral("%1 has no text for type %2").arg(key).arg(type)));
                // An entry with count n needs the markers 1 to n and must lack the rest up to 3.
                // With "versioncontent" and its 2, %1 and %2 have to be there and %3 must not.
                for (int marker = 1; marker <= 3; ++marker) {
                    const bool wanted = marker <= entry.second;
                    // In "%%1" just the part "%1" is replaced, so marker 2 gives the text "%2" to
                    // search for.
                    QVERIFY2(text.contains(QStringLiteral("%%1").arg(marker)) == wanted,
                        qPrintable(QStringLiteral("%1 (type %2): marker %%3 %4")
                                       .arg(key)
                                       .arg(type)
                                       .arg(marker)
                                       .arg(wanted ? "missing" : "unexpected")));
                }
            }
        }
        // Guards the list itself: a key dropped from it would otherwise go unchecked without
        // notice.
        QCOMPARE(kShippedKeys.size(), 71);
        // The date pattern formats a date in both languages.
        const QDateTime sample(QDate(2024, 3, 5), QTime(9, 7));
        QVERIFY(sample.toString(table->getText(QStringLiteral("localetime"), 1))
                    .contains(QStringLiteral("2024")));
        QVERIFY(sample.toString(table->getText(QStringLiteral("localetime"), 2))
                    .contains(QStringLiteral("2024")));
    }

    void instanceIsMadeOnceAcrossThreads()
    {
        constexpr int threadCount = 8;
        // Both vectors have their full size before any thread starts, and each thread writes to
        // its own index, so the results need no lock.
        QVector<Translatelanguage*> seen(threadCount, nullptr);
        QVector<QString> texts(threadCount);
        QList<QThread*> threads;
        for (int i = 0; i < threadCount; ++i) {
            // The index is captured by value because the loop goes on changing it while threads
            // are created.
            threads << QThread::create([&seen, &texts, i] {
                seen[i] = Translatelanguage::instance();
                texts[i] = seen[i]->getText(QStringLiteral("Ok"), 2);
            });
        }
        for (QThread* thread : threads)
            thread->start();
        for (QThread* thread : threads) {
            // Waiting comes before the delete, as a QThread must not be destroyed while running,
            // and also before the results are read.
            QVERIFY(thread->wait(10000));
            delete thread;
        }
        for (int i = 0; i < threadCount; ++i) {
            QCOMPARE(seen[i], Translatelanguage::instance());
            QCOMPARE(texts[i], QStringLiteral("确定"));
        }
    }

    void studentBuildInstallsChineseTranslation()
    {
        LanguageInternationalization* manager = LanguageInternationalization::instance();
        // With no translator installed, translate() returns the source text, which proves the
        // Chinese texts below come from init().
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
        manager->init();
        // A QPointer turns null when its object is destroyed, so the test can see the old
        // translator go.
        QPointer<QTranslator> first = manager->installedTranslator();
        QVERIFY(first);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Paste"), QStringLiteral("粘贴(&P)"));

        // A new cycle replaces the translator: the old one is gone, the texts stay translated once.
        manager->init();
        // No event loop runs between init() and this check, so the old translator has to be
        // destroyed within the call itself.
        QVERIFY(!first);
        QVERIFY(manager->installedTranslator());
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("确定"));
    }
};

// No widgets are used, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(TestTranslatelanguage)
#include "test_translatelanguage.moc"
