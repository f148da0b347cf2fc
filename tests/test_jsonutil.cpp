/*
 * Fixes how JSON values become C++ fields, at two levels. A table sends one value through the four
 * single-value readers, whose outputs start with sentinels, so a field left alone can be told from
 * one set to zero. The fromJson() tests then parse whole texts into a record that fills itself
 * through those readers in readJson() and counts the calls. They check which defaults survive,
 * that broken text never reaches readJson(), and how much of such text is logged.
 */
#include "utility/jsonutil.h"

#include <QJsonArray>
#include <QtTest>

namespace {

// The defaults differ from zero and from empty text, so a field that was reset does not look like
// one that was never read.
struct Record
{
    int count = 7;
    double ratio = 1.5;
    QString name = QStringLiteral("default");
    int reads = 0;

    void readJson(const QJsonObject& object)
    {
        ++reads;
        JsonUtil::readInt(object.value(QStringLiteral("count")), count);
        JsonUtil::readDouble(object.value(QStringLiteral("ratio")), ratio);
        JsonUtil::readString(object.value(QStringLiteral("name")), name);
    }
};

struct SecretRecord : Record
{
    // The only difference from Record, and it is enough to make fromJson() log <hidden> in place
    // of a text it cannot parse.
    static constexpr bool kJsonCarriesCredentials = true;
};

// What every output holds before a read, so a reader that leaves it alone shows.
constexpr int kKeepInt = -77;
// Does not fit in 32 bits, so a detour through int would change it.
constexpr qint64 kKeepInt64 = -7700000000LL;
constexpr double kKeepDouble = -7.25;

// The value of "v" in a one-field object text; an absent field when the text is empty.
QJsonValue fieldOf(const QByteArray& valueText)
{
    // An absent key gives an undefined value, which the readers treat differently from a JSON
    // null.
    if (valueText.isEmpty())
        return QJsonObject().value(QStringLiteral("v"));
    // Qt 5 accepts only an object or an array as the root of a document, so a bare value such as
    // 12 has to be wrapped.
    const QJsonDocument document = QJsonDocument::fromJson("{\"v\":" + valueText + "}");
    Q_ASSERT(document.isObject());
    return document.object().value(QStringLiteral("v"));
}

} // namespace

class TestJsonUtil : public QObject
{
    Q_OBJECT
private slots:
    // One table drives all four readers: each row is one JSON value and what each reader makes of it
    // when the output held its sentinel before.
    void readers_data()
    {
        QTest::addColumn<QByteArray>("json"); // empty: the field is absent
        QTest::addColumn<int>("asInt");
        QTest::addColumn<qint64>("asInt64");
        QTest::addColumn<double>("asDouble");
        QTest::addColumn<QString>("asString");

        QTest::newRow("absent-keeps-old")
            << QByteArray() << kKeepInt << kKeepInt64 << kKeepDouble << QStringLiteral("kept");
        // A null that is present overwrites the old value with zero or empty text; only an absent
        // field keeps it.
        QTest::newRow("null") << QByteArray("null") << 0 << qint64(0) << 0.0 << QString();
        QTest::newRow("true") << QByteArray("true") << 0 << qint64(0) << 0.0 << QString();
        QTest::newRow("false") << QByteArray("false") << 0 << qint64(0) << 0.0 << QString();
        QTest::newRow("array") << QByteArray("[1]") << 0 << qint64(0) << 0.0 << QString();
        QTest::newRow("object") << QByteArray("{\"a\":1}") << 0 << qint64(0) << 0.0 << QString();
        QTest::newRow("int-number") << QByteArray("12") << 12 << qint64(12) << 12.0 << QStringLiteral("12");
        QTest::newRow("negative-number")
            << QByteArray("-3") << -3 << qint64(-3) << -3.0 << QStringLiteral("-3");
        QTest::newRow("integral-float") << QByteArray("3.0") << 3 << qint64(3) << 3.0 << QStringLiteral("3");
        // A fraction is not rounded or cut to 3: both integer readers give 0. readString() gives
        // "0" as well, although readDouble() keeps 3.5.
        QTest::newRow("fraction") << QByteArray("3.5") << 0 << qint64(0) << 3.5 << QStringLiteral("0");
        QTest::newRow("fraction-12.5") << QByteArray("12.5") << 0 << qint64(0) << 12.5 << QStringLiteral("0");
        // Above the int maximum of 2147483647, so readInt() gives 0, not a wrapped number, while
        // the 64-bit and text readers keep the value.
        QTest::newRow("beyond-int") << QByteArray("3000000000") << 0 << qint64(3000000000LL) << 3e9
                                    << QStringLiteral("3000000000");
        // Quoted integers are converted by the two integer readers but not by readDouble(), which
        // gives 0.0 for text.
        QTest::newRow("string-number")
            << QByteArray("\"12\"") << 12 << qint64(12) << 0.0 << QStringLiteral("12");
        QTest::newRow("string-negative")
            << QByteArray("\"-40\"") << -40 << qint64(-40) << 0.0 << QStringLiteral("-40");
        // The whole text must be a number: the leading 12 is not picked out. readString() passes
        // the text on unchanged.
        QTest::newRow("string-12abc")
            << QByteArray("\"12abc\"") << 0 << qint64(0) << 0.0 << QStringLiteral("12abc");
        QTest::newRow("string-float")
            << QByteArray("\"3.5\"") << 0 << qint64(0) << 0.0 << QStringLiteral("3.5");
        QTest::newRow("string-empty") << QByteArray("\"\"") << 0 << qint64(0) << 0.0 << QString();
        QTest::newRow("string-beyond-int") << QByteArray("\"3000000000\"") << 0 << qint64(3000000000LL) << 0.0
                                           << QStringLiteral("3000000000");
        QTest::newRow("string-hex-is-not-decimal")
            << QByteArray("\"0x10\"") << 0 << qint64(0) << 0.0 << QStringLiteral("0x10");
    }

    void readers()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, asInt);
        QFETCH(qint64, asInt64);
        QFETCH(double, asDouble);
        QFETCH(QString, asString);
        const QJsonValue value = fieldOf(json);

        int intOut = kKeepInt;
        qint64 int64Out = kKeepInt64;
        double doubleOut = kKeepDouble;
        QString stringOut = QStringLiteral("kept");
        JsonUtil::readInt(value, intOut);
        JsonUtil::readInt64(value, int64Out);
        JsonUtil::readDouble(value, doubleOut);
        JsonUtil::readString(value, stringOut);

        QCOMPARE(intOut, asInt);
        QCOMPARE(int64Out, asInt64);
        QCOMPARE(doubleOut, asDouble);
        QCOMPARE(stringOut, asString);
        // Qt treats a null QString and an empty one as equal, so a reader may give either in these
        // rows.
        if (asString.isNull())
            QVERIFY2(stringOut.isEmpty(), "a non-text value must give an empty text");
    }

    void fromJsonFillsFieldsAndKeepsDefaultsOfAbsentOnes()
    {
        Record record;
        QVERIFY(fromJson(QStringLiteral("{\"count\":\"42\",\"name\":\"中文\"}"), record));
        QCOMPARE(record.count, 42);
        QCOMPARE(record.ratio, 1.5);
        QCOMPARE(record.name, QStringLiteral("中文"));
    }

    void fromJsonOfArrayReadsEmptyObject()
    {
        Record record;
        // An array is valid JSON, so the call succeeds, but readJson() gets an empty object: count
        // stays 7 and does not become the 3 inside the array.
        QVERIFY(fromJson(QStringLiteral("[{\"count\":3}]"), record));
        QCOMPARE(record.reads, 1);
        QCOMPARE(record.count, 7);
        QCOMPARE(record.name, QStringLiteral("default"));
    }

    void fromJsonOfBrokenTextFailsAndTouchesNothing_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("not-json") << QStringLiteral("not json");
        QTest::newRow("cut-short") << QStringLiteral("{\"name\":\"a\"");
        QTest::newRow("empty") << QString();
    }

    void fromJsonOfBrokenTextFailsAndTouchesNothing()
    {
        QFETCH(QString, json);
        // The error code is taken from Qt's own parser, so the expected log line follows whatever
        // that reports for the text.
        QJsonParseError expected {};
        QJsonDocument::fromJson(json.toUtf8(), &expected);
        QVERIFY(expected.error != QJsonParseError::NoError); // the fixture text really is broken
        Record record;
        // Must come before the call. QtTest fails the test if the announced message does not
        // arrive, so this also proves that the error is logged.
        QTest::ignoreMessage(QtCriticalMsg,
            qPrintable(QStringLiteral("parse json error:%1, json:%2").arg(int(expected.error)).arg(json)));
        QVERIFY(!fromJson(json, record));
        QCOMPARE(record.reads, 0);
        QCOMPARE(record.count, 7);
    }

    void parseErrorOfCredentialRecordHidesText()
    {
        SecretRecord record;
        QTest::ignoreMessage(QtCriticalMsg,
            qPrintable(QStringLiteral("parse json error:%1, json:<hidden>")
                           .arg(int(QJsonParseError::UnterminatedString))));
        // The text ends inside a string, which gives the UnterminatedString code above. A log line
        // showing the token would not match the announced message.
        QVERIFY(!fromJson(QStringLiteral("{\"token\":\"s3cr3t"), record));
        QCOMPARE(record.reads, 0);
    }

    // A server can answer with megabytes that are not JSON: the log line keeps only the head.
    void parseErrorOfLongTextLogsItCut()
    {
        Record record;
        // One bracket and 100000 letters make 100001 characters. The log keeps the first 2048, the
        // bracket and 2047 letters, then notes the full length; the pattern's anchors allow
        // nothing more.
        const QString json = QStringLiteral("[") + QString(100000, QLatin1Char('x'));
        QTest::ignoreMessage(QtCriticalMsg,
            QRegularExpression(
                QStringLiteral("^parse json error:\\d+, json:\\[x{2047}\\.\\.\\.<cut, 100001 chars>$")));
        QVERIFY(!fromJson(json, record));
    }
};

QTEST_GUILESS_MAIN(TestJsonUtil)
#include "test_jsonutil.moc"
