/*
 * Sends each kind of class message through its JSON form and back, and pins the exact text of
 * several payloads. A sample row is parsed, roundTripByCode picks the payload type from the
 * numeric code, and throughEnvelope wraps, unwraps and rewrites it; the result is compared as
 * compact text. Further tests cover lenient reading of wrong JSON types, log texts, device lists
 * and the student helpdesk report. The class id stored in UserList before the first test is shared
 * state that the envelope test relies on.
 */
#include "mgr/message/chatmsg.h"
#include "mgr/message/classcontrolmsg.h"
#include "mgr/message/devicemsg.h"
#include "mgr/message/helpdeskreport.h"
#include "mgr/message/messageenvelope.h"
#include "mgr/message/whiteboardmsg.h"
#include "utility/userlist.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Text that does not parse, or whose top level is not an object, comes back as an empty object
// instead of an error. everyPayloadRoundTrips relies on that to catch a mistyped sample.
QJsonObject objectOf(const QString& json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// Reads `sample` into T, builds an envelope of `code` around it, reads the text back and writes the
// payload again. Empty when the envelope header did not survive.
template <typename T> QString throughEnvelope(const QJsonObject& sample, int code)
{
    // T starts with its defaults, so a sample key that T does not read leaves no trace in the
    // final text.
    T payload;
    fromJsonValue(sample, payload);
    MessageEnvelope envelope;
    // The first string of the pair is the JSON text of the whole message, the second the uuid
    // written into it. That uuid is the only way to check the header, since the caller does not
    // choose it.
    const QPair<QString, QString> built
        = envelope.buildMsg(payload, static_cast<IMMsgType>(code), QStringLiteral("u1"));
    MessageEntity<T> back;
    // Returns a null string, not an empty object's text, so that callers can tell a lost header
    // from a payload without fields.
    if (!fromJson(built.first, back) || back.type != code || back.uuid != built.second || back.sender != "u1")
        return QString();
    // Rewrites the payload that was read back, not the one sent, so both directions of the
    // conversion must agree. QJsonObject keeps its keys sorted, which makes the text independent
    // of the order in a sample.
    return compactJsonText(toJsonValue(back.data));
}

// The payload type of every code that carries one; a null text for the codes that are named only.
QString roundTripByCode(int code, const QJsonObject& sample)
{
    // A code read from a test row may have no enumerator; the cast still works and the switch then
    // falls to the default. Several codes share one payload type, such as entering and leaving a
    // class.
    switch (static_cast<IMMsgType>(code)) {
    case IMMsgType::Text:
        return throughEnvelope<TextMessage>(sample, code);
    case IMMsgType::Picture:
        return throughEnvelope<ImageMessage>(sample, code);
    case IMMsgType::EnterClass:
    case IMMsgType::ExitClass:
        return throughEnvelope<ProtocolEnterOrLeaveClass>(sample, code);
    case IMMsgType::SwitchClass:
        return throughEnvelope<SwitchClass>(sample, code);
    case IMMsgType::JoinChannel:
    case IMMsgType::LeaveChannel:
    case IMMsgType::UserJoin:
    case IMMsgType::MsgType_WBCountDownStop:
        return throughEnvelope<EmptyData>(sample, code);
    case IMMsgType::WBDraw:
        return throughEnvelope<DrawUnitData>(sample, code);
    case IMMsgType::WBPage:
        return throughEnvelope<TurnToPageData>(sample, code);
    case IMMsgType::WBErasure:
        return throughEnvelope<ErasureData>(sample, code);
    case IMMsgType::WBText:
        return throughEnvelope<WBTextData>(sample, code);
    case IMMsgType::WBUnDraw:
        return throughEnvelope<UnDrawData>(sample, code);
    case IMMsgType::ShareingDesktop:
        return throughEnvelope<SharingDesktop>(sample, code);
    case IMMsgType::FunctionControl:
        return throughEnvelope<FunctionControl>(sample, code);
    case IMMsgType::Encourage:
        return throughEnvelope<EncourageMessage>(sample, code);
    case IMMsgType::HighlightPerson:
        return throughEnvelope<HighlightPerson>(sample, code);
    case IMMsgType::Prize:
        return throughEnvelope<PrizeModelAwardControl>(sample, code);
    case IMMsgType::ClassMode:
        return throughEnvelope<ClassModelControl>(sample, code);
    case IMMsgType::MsgType_WBCountDown:
        return throughEnvelope<CountDownData>(sample, code);
    case IMMsgType::VideoControl:
        return throughEnvelope<ProtocolVideoControl>(sample, code);
    case IMMsgType::SendSysMsg:
        return throughEnvelope<SendSysMsg>(sample, code);
    case IMMsgType::RefreshApp:
        return throughEnvelope<RefreshApp>(sample, code);
    case IMMsgType::RequestDeivceInfo:
        return throughEnvelope<RequestDeivceInfo>(sample, code);
    case IMMsgType::ResponseDeviceInfo:
        return throughEnvelope<ResponseDeviceInfo>(sample, code);
    case IMMsgType::SwitchDevice:
        return throughEnvelope<SwitchDevice>(sample, code);
    case IMMsgType::SetVideoProfile:
        return throughEnvelope<SetVideoProfileMsg>(sample, code);
    case IMMsgType::Helpdesk:
        return throughEnvelope<HelpdeskTeacherEntiry>(sample, code);
    default:
        // The null string means "no payload" to everyCodeWithAPayloadHasARow. A code that gains a
        // payload needs a case above and must leave kNamedOnlyCodes.
        return QString();
    }
}

// Must hold exactly those codes of ImMsgTypes::allCodes() that reach the default branch of
// roundTripByCode; one too many or too few fails everyCodeWithAPayloadHasARow.
const QVector<int> kNamedOnlyCodes {101, 102, 105, 106, 108, 109, 201};

} // namespace

// Qt Test runs the private slots as tests, with initTestCase first. A slot whose name ends in
// _data fills the table for the slot of the same name, which then runs once per row.
class TestMessagePayloads : public QObject
{
    Q_OBJECT
private slots:
    // The id is kept in a singleton for the whole run.
    // switchClassCarriesTheNextLessonBesideTheOpenOne expects this 7788 in the envelope header.
    void initTestCase() { UserList::instance()->setClassId(QStringLiteral("7788")); }

    // Every field set to a value that differs from its default, in the JSON type the writer uses.
    void everyPayloadRoundTrips_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("sample");
        const QString cls = QStringLiteral("\"classid\":\"7788\"");
        // Puts the class id in front of the fields and names the row after its code: row(401,
        // "\"status\":1") gives {"classid":"7788","status":1}. The fields may not be empty,
        // because the comma left behind would make the sample invalid JSON.
        auto row = [&](int code, const QString& fields) {
            QTest::newRow(qPrintable(QString::number(code)))
                << code << QStringLiteral("{%1,%2}").arg(cls, fields);
        };
        // After C++ unescaping, the JSON still holds escaped quotes and an escaped line break, so
        // this row also checks that such characters survive two rounds of writing and reading.
        row(1, "\"nickname\":\"Ann\",\"content\":\"hello \\\"you\\\"\\n\"");
        row(2,
            "\"nickname\":\"Ann\",\"type\":\".png\",\"url\":\"http://h/"
            "p.png\",\"md5\":\"m\",\"backurl\":\"b\","
            "\"to\":\"t\"");
        row(103, "\"source\":\"15\",\"clientVersion\":\"1.8.1.9\",\"video_local_play_capability\":1");
        row(104, "\"source\":\"16\",\"clientVersion\":\"1.8.1.9\",\"video_local_play_capability\":0");
        // The key x only fills the mandatory second place of the row; the test removes it from the
        // expected object.
        row(107, "\"x\":0");
        row(111, "\"x\":0");
        row(112, "\"x\":0");
        row(113, "\"x\":0");
        // The object detail is JSON text inside a string, not a nested object, so its inner quotes
        // must come back escaped.
        row(300, "\"objecttype\":1,\"atPage\":2,\"mtlid\":\"m9\",\"objectdetail\":\"{\\\"version\\\":1}\"");
        row(301, "\"mtlid\":\"m9\",\"prePage\":1,\"toPage\":3");
        row(303, "\"mtlid\":\"m9\",\"toPage\":3,\"rect\":[1,-2]");
        // The colour 4278190335 is above 2147483647, the largest signed 32-bit value, so reading
        // it through an int would change it. The page is a number here but a string in row 305,
        // and each must keep its own type.
        row(304,
            "\"page\":2,\"color\":4278190335,\"rect\":[65537,-1],\"fontName\":\"Sans\",\"fontSize\":140,"
            "\"text\":\"a\\nb\"");
        row(305, "\"page\":\"4\"");
        row(401, "\"status\":1");
        row(402, "\"type\":9,\"uid\":\"s1\",\"enabled\":1");
        row(403, "\"type\":1,\"uid\":\"s1\",\"animation\":\"a\",\"name\":\"Ann\",\"score\":3");
        row(404, "\"uid\":\"s1\",\"highlight\":1");
        row(405, "\"tid\":\"t\",\"sids\":[\"s1\",\"s2\"],\"awardid\":3");
        row(410, "\"type\":2");
        row(411, "\"seconds\":60");
        row(412, "\"x\":0");
        row(501,
            "\"type\":5,\"mid\":\"m\",\"videoid\":\"v\",\"video\":\"http://v\",\"voice\":\"http://a\","
            "\"name\":\"n\"");
        row(601, "\"uid\":\"s1\",\"level\":2,\"content\":\"c\"");
        row(602, "\"type\":3,\"uid\":\"s1\",\"alertMsg\":\"bye\"");
        row(603, "\"uid\":\"s1\"");
        // Lists of one and of two devices, so that the number and order of the entries are checked
        // as well as their fields.
        row(604,
            "\"uid\":\"t\",\"curSpeakerId\":\"sp1\",\"curMicrophoneId\":\"mi1\",\"curCameraId\":\"ca1\","
            "\"speackers\":[{\"deviceId\":\"sp1\",\"deviceName\":\"Speaker\",\"deviceType\":1}],"
            "\"microphones\":[{\"deviceId\":\"mi1\",\"deviceName\":\"Mic\",\"deviceType\":2},"
            "{\"deviceId\":\"mi2\",\"deviceName\":\"Mic 2\",\"deviceType\":2}],"
            "\"cameras\":[{\"deviceId\":\"ca1\",\"deviceName\":\"Cam\",\"deviceType\":3}]");
        row(605,
            "\"uid\":\"s1\",\"deviceType\":2,\"deviceId\":\"d\",\"deviceName\":\"Mic\",\"alertMsg\":\"m\"");
        row(606, "\"uid\":\"s1\",\"video_profile\":40");
        row(610,
            "\"users\":[{\"uid\":\"t\",\"userType\":2},{\"uid\":\"s1\",\"userType\":1}],\"issueTags\":[1,3],"
            "\"description\":\"no sound\",\"descriptionImages\":[\"http://i/1.png\"]");
    }

    void everyPayloadRoundTrips()
    {
        QFETCH(int, code);
        QFETCH(QString, sample);
        QJsonObject expected = objectOf(sample);
        QVERIFY2(!expected.isEmpty(), "the sample is not JSON");
        expected.remove(QStringLiteral("x")); // a key no payload has: dropped on the way
        // The whole text is compared, so a field that the payload writes but the sample lacks
        // fails just as a dropped field does. A new payload field therefore needs a value in its
        // row.
        QCOMPARE(roundTripByCode(code, objectOf(sample)), compactJsonText(expected));
    }

    void everyCodeWithAPayloadHasARow()
    {
        for (int code : ImMsgTypes::allCodes()) {
            // An empty sample is enough here, as only null or not null matters. The two conditions
            // must differ: a code either makes the round trip or is listed as named only.
            const bool hasPayload = !roundTripByCode(code, QJsonObject()).isNull();
            QVERIFY2(hasPayload != kNamedOnlyCodes.contains(code), qPrintable(QString::number(code)));
        }
    }

    void enterPayloadOfTheStudentBuild()
    {
        // Pins the sent text down to its types: source is the string "15", while the play
        // capability is a number. The second argument of forThisClient ends up in that capability,
        // checked with both 1 and 0.
        const ProtocolEnterOrLeaveClass payload
            = ProtocolEnterOrLeaveClass::forThisClient(QStringLiteral("7788"), 1);
        QCOMPARE(compactJsonText(toJsonValue(payload)),
            QStringLiteral("{\"classid\":\"7788\",\"clientVersion\":\"1.8.1.9\",\"source\":\"15\","
                           "\"video_local_play_capability\":1}"));
        QCOMPARE(payload.toString(),
            QStringLiteral("classid:7788,source:15, clientVersion:1.8.1.9, video_local_play_capability:1"));
        QCOMPARE(
            ProtocolEnterOrLeaveClass::forThisClient(QStringLiteral("1"), 0).video_local_play_capability, 0);
    }

    void switchClassCarriesTheNextLessonBesideTheOpenOne()
    {
        // Two class ids travel in one message: classId in the header names the open lesson, 7788,
        // and classid inside data the next one, 7789. The keys differ only in the case of one
        // letter.
        MessageEnvelope envelope;
        SwitchClass next;
        next.classid = QStringLiteral("7789");
        const QString text = envelope.buildMsg(next, IMMsgType::SwitchClass, QStringLiteral("t")).first;
        const QJsonObject object = objectOf(text);
        QCOMPARE(object.value("classId").toString(), QStringLiteral("7788"));
        QCOMPARE(compactJsonText(object.value("data")), QStringLiteral("{\"classid\":\"7789\"}"));
    }

    void videoControlLogText()
    {
        // The type arrives as text and the class id as a number, the reverse of how they are
        // written, and both are converted. The name c%1 must appear literally, so the log text may
        // not treat values as placeholders.
        ProtocolVideoControl control;
        fromJsonValue(
            objectOf("{\"type\":\"6\",\"classid\":7788,\"mid\":\"m\",\"videoid\":\"v\",\"video\":\"a\","
                     "\"voice\":\"b\",\"name\":\"c%1\"}"),
            control);
        QCOMPARE(control.toString(),
            QStringLiteral(
                "video_protocol:type:VIDEO_STUDENT_READY, classId:7788, mid:m, videoid:v, video:a, voice:b, "
                "name:c%1"));
        QCOMPARE(ProtocolVideoControl::stepName(7), QStringLiteral("unknown"));
    }

    void cameraDeviceInfoText()
    {
        // Each pair is name first, id second, and the device class becomes the number 3 in
        // deviceType.
        const QVector<DeviceInfo> cameras = DeviceInfoList::fromNameIdRecords(
            {qMakePair(QStringLiteral("Cam"), QStringLiteral("id-3"))}, DeviceClass_Camera);
        QCOMPARE(compactJsonText(toJsonValue(cameras.at(0))),
            QStringLiteral("{\"deviceId\":\"id-3\",\"deviceName\":\"Cam\",\"deviceType\":3}"));
        // Fields left unset are still written, as empty strings and empty arrays. The class id
        // stays empty too: a payload does not pick it up from UserList by itself.
        ResponseDeviceInfo answer;
        answer.uid = QStringLiteral("T");
        answer.cameras = cameras;
        QCOMPARE(toJsonString(answer),
            QStringLiteral(
                "{\"cameras\":[{\"deviceId\":\"id-3\",\"deviceName\":\"Cam\",\"deviceType\":3}],"
                "\"classid\":\"\",\"curCameraId\":\"\",\"curMicrophoneId\":\"\",\"curSpeakerId\":\"\","
                "\"microphones\":[],\"speackers\":[],\"uid\":\"T\"}"));
    }

    void pictureMessageFromAnUploadedFile()
    {
        // The type comes from the local path, with its dot, as the address has no extension. The
        // test does not create the file.
        const ImageMessage message = ImageMessage::forUploadedPicture(QStringLiteral("Ann"),
            QStringLiteral("7788"), QStringLiteral("/tmp/shot.png"), QStringLiteral("http://u"));
        QCOMPARE(message.type, QStringLiteral(".png"));
        QVERIFY(message.md5.isEmpty() && message.backurl.isEmpty() && message.to.isEmpty());
    }

    // Wrong JSON types and absent keys, each applied to a record that already holds values.
    void tolerantReading_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        // Numbers given as text are converted, 15 becomes the text "15", and the absent classid
        // keeps its old value. Enabled goes from 1 to 0, which shows that a zero is applied and
        // not taken for absent.
        QTest::newRow("source-number-enabled-text")
            << QStringLiteral("{\"enabled\":\"0\",\"type\":\"9\",\"uid\":15}")
            << QStringLiteral("{\"classid\":\"old\",\"enabled\":0,\"type\":9,\"uid\":\"15\"}");
        QTest::newRow("not-an-object-keeps-all") << QStringLiteral(
            "[1]") << QStringLiteral("{\"classid\":\"old\",\"enabled\":1,\"type\":8,\"uid\":\"s\"}");
    }

    void tolerantReading()
    {
        QFETCH(QString, json);
        FunctionControl control;
        control.classid = QStringLiteral("old");
        control.type = 8;
        control.uid = QStringLiteral("s");
        control.enabled = 1;
        const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
        // Passes the array on as a value of its own; taking document.object() for it would test an
        // empty object instead.
        fromJsonValue(
            document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()), control);
        QTEST(compactJsonText(toJsonValue(control)), "expected");
    }

    void listFieldsAreReplacedOrKept()
    {
        ResponseDeviceInfo answer;
        answer.cameras
            = DeviceInfoList::fromNameIdRecords({qMakePair(QStringLiteral("C"), QStringLiteral("c"))}, 3);
        // Both lists start with one entry, so a cleared list and an untouched one can be told
        // apart below.
        answer.speackers = answer.cameras;
        fromJsonValue(objectOf("{\"cameras\":5}"), answer);
        QVERIFY(answer.cameras.isEmpty()); // a number reads as an empty list
        QCOMPARE(answer.speackers.size(), 1); // an absent list keeps its contents

        HelpdeskTeacherEntiry report;
        report.issueTags = {4};
        // The text "1" is no array, so the old tag 4 is dropped and not replaced by 1. In users, a
        // missing userType gives 0, while the uid 7 and the userType "2" are converted to the
        // field types.
        fromJsonValue(
            objectOf("{\"issueTags\":\"1\",\"users\":[{\"uid\":\"7\"},{\"uid\":7,\"userType\":\"2\"}]}"),
            report);
        QVERIFY(report.issueTags.isEmpty());
        QCOMPARE(report.users.size(), 2);
        QCOMPARE(report.users.at(0).uid, QStringLiteral("7"));
        QCOMPARE(report.users.at(0).userType, 0);
        QCOMPARE(report.users.at(1).uid, QStringLiteral("7"));
        QCOMPARE(report.users.at(1).userType, 2);
    }

    void studentHelpdeskReport()
    {
        const QStringList labels = HelpdeskReport::studentProblemLabels();
        QCOMPARE(labels.size(), 8);
        HelpdeskTeacherEntiry report;
        // the teacher's voice (1), echo (1), stuttering (3), other (6)
        QVERIFY(HelpdeskReport::buildStudentReport("7788", "s1",
            {labels.at(0), labels.at(5), labels.at(6), labels.at(7)}, QStringLiteral("lag"), report));
        // Labels 0 and 5 both map to tag 1, which appears once, so tags are neither label
        // positions nor repeated.
        QCOMPARE(report.issueTags, (QVector<int> {1, 3, 6}));
        // Labels are joined with semicolons, and the student's own text follows after a colon.
        QCOMPARE(report.description,
            labels.at(0) + ";" + labels.at(5) + ";" + labels.at(6) + ";" + labels.at(7) + ":lag");
        QCOMPARE(report.users.size(), 1);
        QCOMPARE(report.users.at(0).uid, QStringLiteral("s1"));
        QCOMPARE(report.users.at(0).userType, 1);
        QVERIFY(report.descriptionImages.isEmpty());

        // The label for other problems needs a text; blanks alone do not count, and the refused
        // call leaves the report empty. That is why the same object can be reused for the next
        // call.
        HelpdeskTeacherEntiry untouched;
        QVERIFY(!HelpdeskReport::buildStudentReport(
            "7788", "s1", {labels.at(7)}, QStringLiteral("  "), untouched));
        QVERIFY(untouched.users.isEmpty());
        // An ordinary label needs no text, and the description then ends without a colon.
        QVERIFY(HelpdeskReport::buildStudentReport("7788", "s1", {labels.at(4)}, QString(), untouched));
        QCOMPARE(untouched.description, labels.at(4));
        QCOMPARE(untouched.issueTags, QVector<int> {4});
    }

    void whiteboardFieldTypes()
    {
        WBTextData text;
        // Both values are digits in quotes, but only the page is converted; the colour ends at
        // zero.
        fromJsonValue(objectOf("{\"color\":\"4294967295\",\"page\":\"3\"}"), text);
        QCOMPARE(text.color, 0.0); // a colour must be a number
        QCOMPARE(text.page, 3);

        DrawObjectDetail detail;
        // Must come before the call that logs. It also makes the test fail if the critical message
        // never appears.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^parse json error:\\d+, json:\\{broken$"));
        QVERIFY(!fromJson(QStringLiteral("{broken"), detail));
        QCOMPARE(detail.element.type, 0);
    }
};

QTEST_GUILESS_MAIN(TestMessagePayloads)
#include "test_messagepayloads.moc"
