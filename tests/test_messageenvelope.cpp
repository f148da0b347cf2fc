/*
 * Checks the text form of messages in both directions: what MessageEnvelope writes around a
 * payload, and what the fromJson and JsonUtil readers make of complete, partial or oddly typed
 * JSON. The building tests hold the returned pair, text first and uuid second, against a fixed
 * text or against the header read back from it. The reading tests feed handwritten JSON into fresh
 * or prefilled variables and look at what changed. Each building test makes its own envelope, so
 * its numbering starts at 0, while the class id sits in the shared UserList.
 */
#include "mgr/message/immsgtype.h"
#include "mgr/message/messageenvelope.h"
#include "utility/jsonutil.h"
#include "utility/userlist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

class TestMessageEnvelope : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this before every test function and every data row, so each starts with the same
    // class id whatever ran before.
    void init() { UserList::instance()->setClassId(QStringLiteral("7788")); }

    void builtTextHasTheNineHeaderKeysAndFixedValues()
    {
        MessageEnvelope envelope;
        const QPair<QString, QString> built = envelope.buildMsg(
            EmptyData {QStringLiteral("7788")}, IMMsgType::JoinChannel, QStringLiteral("u1"));
        const QString& text = built.first;
        const QString& uuid = built.second;

        // The uuid differs on each run, so only its shape is checked: lower-case hex in groups of
        // 8-4-4-4-12, without braces. It is then put into the expected text.
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                     .match(uuid)
                     .hasMatch(),
            qPrintable(uuid));
        // The whole text is compared, so key order, spacing and number types count too: type is
        // the number 111, not "111". The header key is classId, the payload's own is classid.
        const QString expected
            = QStringLiteral("{\"classId\":\"7788\",\"data\":{\"classid\":\"7788\"},\"sender\":\"u1\","
                             "\"sequence\":0,\"src\":1,\"type\":111,\"uuid\":\"%1\",\"version\":2,"
                             "\"video_local_play_capability\":1}")
                  .arg(uuid);
        QCOMPARE(text, expected);
        QCOMPARE(QJsonDocument::fromJson(text.toUtf8()).object().size(), 9);
    }

    void sequencesAreConsecutiveAcrossTypesAndUuidsDiffer()
    {
        MessageEnvelope envelope;
        QString previousUuid;
        for (int i = 0; i < 4; ++i) {
            // The two types alternate, so a counter kept per type would give 0, 0, 1, 1 and fail
            // at the second message.
            const IMMsgType type = (i % 2) ? IMMsgType::SwitchClass : IMMsgType::MsgType_WBCountDownStop;
            const QPair<QString, QString> built = envelope.buildMsg(EmptyData {}, type, QStringLiteral("u1"));
            BaseMessageEntity header;
            QVERIFY(fromJson(built.first, header));
            QCOMPARE(header.sequence, i);
            QCOMPARE(header.uuid, built.second);
            // In the first round previousUuid is still empty, so this also proves that the uuid is
            // not.
            QVERIFY(header.uuid != previousUuid);
            previousUuid = header.uuid;
        }
        QCOMPARE(envelope.sequence(), 4);
    }

    void headerReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("capability");
        QTest::newRow("type-as-string")
            << QStringLiteral("{\"type\":\"300\",\"sender\":\"a\",\"video_local_play_capability\":1}") << 300
            << QStringLiteral("a") << 1;
        QTest::newRow("sender-as-number")
            << QStringLiteral("{\"type\":1,\"sender\":12345}") << 1 << QStringLiteral("12345") << 0;
        QTest::newRow("no-type-no-capability")
            << QStringLiteral("{\"sender\":\"a\"}") << 0 << QStringLiteral("a") << 0;
        // An array is valid JSON, so reading still succeeds; it has no keys, and the header keeps
        // its defaults.
        QTest::newRow("array-document") << QStringLiteral("[1,2]") << 0 << QString() << 0;
    }

    void headerReading()
    {
        QFETCH(QString, text);
        BaseMessageEntity header;
        QVERIFY(fromJson(text, header));
        QTEST(header.type, "type");
        QTEST(header.sender, "sender");
        QTEST(header.video_local_play_capability, "capability");
    }

    void textThatIsNotJsonLogsAndKeepsTheRecord()
    {
        MessageEntity<EmptyData> message;
        // Must stand before the call that logs; the test also fails if the message never comes.
        // The parser's error number is left open.
        QTest::ignoreMessage(
            QtCriticalMsg, QRegularExpression(QStringLiteral("^parse json error:\\d+, json:not json$")));
        QVERIFY(!fromJson(QStringLiteral("not json"), message));
        QVERIFY(message.sender.isEmpty());
        QVERIFY(message.uuid.isEmpty());
        QCOMPARE(message.type, 0);
    }

    void envelopeWithoutDataKeepsPayloadDefaults()
    {
        MessageEntity<EmptyData> message;
        // A missing "data" key is no error: the header is read and the payload stays as
        // constructed.
        QVERIFY(fromJson(QStringLiteral("{\"type\":107,\"classId\":\"1\"}"), message));
        QCOMPARE(message.type, 107);
        QVERIFY(message.data.classid.isEmpty());
    }

    void intListReading_data()
    {
        QTest::addColumn<QString>("json"); // an object whose key "v" is read, if present
        QTest::addColumn<QVector<int>>("expected");
        QTest::newRow("absent-keeps") << QStringLiteral("{}") << QVector<int> {9, 9};
        QTest::newRow("number-empties") << QStringLiteral("{\"v\":5}") << QVector<int> {};
        QTest::newRow("mixed-elements") << QStringLiteral("{\"v\":[\"3\",4]}") << QVector<int> {3, 4};
        // An unreadable element becomes 0 instead of being skipped, so 7 keeps index 3; 2.5 is not
        // cut to 2.
        QTest::newRow("bad-element-zero")
            << QStringLiteral("{\"v\":[\"x\",null,2.5,7]}") << QVector<int> {0, 0, 0, 7};
    }

    void intListReading()
    {
        QFETCH(QString, json);
        // Prefilled so that an untouched list, {9, 9}, can be told from an emptied one.
        QVector<int> list {9, 9};
        JsonUtil::intListFromJson(
            QJsonDocument::fromJson(json.toUtf8()).object().value(QStringLiteral("v")), list);
        QTEST(list, "expected");
    }

    void stringListReadingMatchesIntListRules()
    {
        QStringList list {QStringLiteral("old")};
        JsonUtil::stringListFromJson(QJsonValue(QJsonValue::Undefined), list);
        QCOMPARE(list, QStringList {QStringLiteral("old")});
        JsonUtil::stringListFromJson(QJsonValue(3), list);
        QVERIFY(list.isEmpty());
        JsonUtil::stringListFromJson(QJsonArray {QStringLiteral("a"), 7}, list);
        QCOMPARE(list, (QStringList {QStringLiteral("a"), QStringLiteral("7")}));
    }

    void typeNames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("1") << 1 << QStringLiteral("Text");
        QTest::newRow("106") << 106 << QStringLiteral("SwitchClassConFirm");
        // A code without a name gives an empty string, even 107.
        QTest::newRow("107-unnamed") << 107 << QString();
        QTest::newRow("401") << 401 << QStringLiteral("ShareingDesktop");
        QTest::newRow("411") << 411 << QStringLiteral("MsgType_WBCountDown");
        QTest::newRow("412") << 412 << QStringLiteral("MsgType_WBCountDownStop");
        QTest::newRow("603") << 603 << QStringLiteral("RequestDeivceInfo");
        QTest::newRow("610") << 610 << QStringLiteral("Helpdesk");
        QTest::newRow("unknown") << 302 << QString();
        QTest::newRow("zero") << 0 << QString();
    }

    void typeNames()
    {
        QFETCH(int, code);
        QTEST(MessageEnvelope::msgTypeName(code), "name");
    }
};

QTEST_GUILESS_MAIN(TestMessageEnvelope)
#include "test_messageenvelope.moc"
