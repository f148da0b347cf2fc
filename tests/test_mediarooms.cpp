// The lesson's media rooms on the private Janus server as scripts/run and the lesson tests start it
// (LessonServers: the stand-in's lessons, each a video room and a text room admitting the media
// credentials the stand-in issues to that lesson's members): somebody without a credential, with
// another lesson's or with a member's own can neither see, join, receive nor change the room beyond
// what a member does; a member cannot take another member's place, and the member whose uid was
// claimed stays in the lesson.

#include "live/janusclient.h"
#include "standin-server/standinapi.h"
#include "support/channelmember.h"
#include "support/janusserver.h"
#include "support/lessonservers.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {
const QString kLesson = QStringLiteral("9001"); // the teacher and two students
const QString kOtherLesson = QStringLiteral("9002"); // the teacher and the demo student
const QString kVideoRoom = QStringLiteral("janus.plugin.videoroom");
const QString kTextRoom = QStringLiteral("janus.plugin.textroom");
constexpr int kWaitMs = 10000;

// Waits until expr holds or the time is up; the caller judges the outcome.
#define WAIT_UNTIL(expr, timeout)                                                                            \
    do {                                                                                                     \
        QDeadlineTimer deadline(timeout);                                                                    \
        while (!(expr) && !deadline.hasExpired())                                                            \
            QTest::qWait(10);                                                                                \
    } while (false)

// One session with the media server as any WebSocket client opens it, for single requests.
class Probe
{
public:
    // False with the server's refusal ("<code> <reason>") or another failure.
    bool open(const QString& credential, QString* error)
    {
        QSignalSpy ready(&m_client, &JanusClient::signal_sessionReady);
        QSignalSpy lost(&m_client, &JanusClient::signal_connectionLost);
        QSignalSpy refused(&m_client, &JanusClient::signal_sessionRefused);
        m_client.setToken(credential);
        m_client.open(QUrl(qEnvironmentVariable("NORVALE_LIVE_JANUS_URL")));
        WAIT_UNTIL(!ready.isEmpty() || !lost.isEmpty() || !refused.isEmpty(), kWaitMs);
        if (!refused.isEmpty())
            *error = QStringLiteral("%1 %2")
                         .arg(refused.first().at(0).toInt())
                         .arg(refused.first().at(1).toString());
        else if (!lost.isEmpty())
            *error = lost.first().first().toString();
        else if (ready.isEmpty())
            *error = QStringLiteral("no answer");
        return !ready.isEmpty();
    }

    // The server's final answer to one request of a plugin on a handle of its own.
    QJsonObject ask(const QString& plugin, const QJsonObject& body)
    {
        qint64 handle = 0;
        QString attachError;
        bool attached = false;
        m_client.attach(plugin, [&](qint64 id, const QString& error) {
            handle = id;
            attachError = error;
            attached = true;
        });
        WAIT_UNTIL(attached, kWaitMs);
        if (handle == 0)
            return QJsonObject {
                {"janus", "error"}, {"error", QJsonObject {{"code", -1}, {"reason", attachError}}}};
        QJsonObject answer;
        m_client.message(handle, body, {}, [&](const QJsonObject& reply) { answer = reply; });
        WAIT_UNTIL(!answer.isEmpty(), kWaitMs);
        return answer;
    }

private:
    JanusClient m_client;
};

QJsonObject dataOf(const QJsonObject& answer)
{
    return answer.value("plugindata").toObject().value("data").toObject();
}

bool listsRoom(const QJsonObject& answer, const QString& room)
{
    const QJsonArray rooms = dataOf(answer).value("list").toArray();
    for (const QJsonValue& value : rooms) {
        if (value.toObject().value("room").toVariant().toString() == room)
            return true;
    }
    return false;
}

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
} // namespace

class TestMediaRooms : public QObject
{
    Q_OBJECT
private:
    LessonServers m_servers;
    // The lesson's teacher, in its room all along.
    std::unique_ptr<ChannelMember> m_teacher;

    QString credential(const QString& lesson, const QString& uid) const
    {
        return m_servers.api()->mediaCredential(lesson, uid);
    }
    QString teacherUid() const { return StandInApi::demoTeacher().id; }
    QString studentUid() const { return StandInApi::demoStudent().id; }

    std::unique_ptr<ChannelMember> memberIn(const QString& room, const QString& key, const QString& uid)
    {
        auto member = std::make_unique<ChannelMember>();
        if (!member->start(*m_servers.janus()))
            return nullptr;
        member->join(room, key, uid);
        return member;
    }

    static bool joined(ChannelMember& member)
    {
        return !member.waitForLive(QStringLiteral("ZOLIVE_JOIN_SUCCESS"), 20000).name.isEmpty();
    }

private slots:
    void initTestCase()
    {
        const QString unavailable = LessonServers::unavailableReason();
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        QString error;
        QVERIFY2(m_servers.start({kLesson, kOtherLesson}, &error), qPrintable(error));
        m_teacher = memberIn(kLesson, credential(kLesson, teacherUid()), teacherUid());
        QVERIFY(m_teacher);
        QVERIFY2(joined(*m_teacher), qPrintable(m_teacher->errors()));
    }

    // Each request is refused (a list does not show the lesson's room) for somebody with no
    // credential, with another lesson's member credential, or with a member's own but not the
    // room's secret.
    void requestIsRefused_data()
    {
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("who"); // "none", "other lesson" or "member"
        const auto inRoom = [](QJsonObject body) {
            body.insert("room", kLesson);
            return body;
        };
        const QString teacher = teacherUid();
        struct Request
        {
            const char* name;
            QString plugin;
            QJsonObject body;
            QStringList who;
        };
        const QStringList everyone {"none", "other lesson", "member"};
        const QStringList outsiders {"none", "other lesson"};
        const QVector<Request> requests {
            {"list video rooms", kVideoRoom, {{"request", "list"}}, everyone},
            {"list text rooms", kTextRoom, {{"request", "list"}}, everyone},
            // Janus lists a room's participants to any session that names the room: closed by the
            // credential every session needs.
            {"list video participants", kVideoRoom, inRoom({{"request", "listparticipants"}}), {"none"}},
            {"list text participants", kTextRoom, inRoom({{"request", "listparticipants"}}), {"none"}},
            {"join", kVideoRoom,
                inRoom({{"request", "join"}, {"ptype", "publisher"}, {"display", "outsider"}}), outsiders},
            {"subscribe", kVideoRoom,
                inRoom({{"request", "join"}, {"ptype", "subscriber"},
                    {"streams", QJsonArray {QJsonObject {{"feed", teacher}}}}}),
                everyone},
            {"edit pin", kVideoRoom, inRoom({{"request", "edit"}, {"new_pin", "outsider-pin"}}), everyone},
            {"edit text room pin", kTextRoom, inRoom({{"request", "edit"}, {"new_pin", "outsider-pin"}}),
                everyone},
            {"moderate", kVideoRoom,
                inRoom({{"request", "moderate"}, {"id", teacher}, {"mid", "0"}, {"mute", true}}), everyone},
            {"kick", kVideoRoom, inRoom({{"request", "kick"}, {"id", teacher}}), everyone},
            {"kick from text room", kTextRoom, inRoom({{"request", "kick"}, {"username", teacher}}),
                everyone},
            {"allow another", kVideoRoom,
                inRoom({{"request", "allowed"}, {"action", "add"}, {"allowed", QJsonArray {"outsider"}}}),
                everyone},
            {"record", kVideoRoom, inRoom({{"request", "enable_recording"}, {"record", true}}), everyone},
            {"destroy", kVideoRoom, inRoom({{"request", "destroy"}}), everyone},
            {"destroy text room", kTextRoom, inRoom({{"request", "destroy"}}), everyone},
            {"create", kVideoRoom, {{"request", "create"}, {"room", "outsider"}}, everyone},
        };
        for (const Request& request : requests) {
            QJsonObject body = request.body;
            if (request.plugin == kTextRoom)
                body.insert("transaction", "probe");
            for (const QString& who : request.who) {
                QTest::addRow("%s, %s", request.name, qPrintable(who)) << request.plugin << body << who;
            }
        }
    }

    void requestIsRefused()
    {
        QFETCH(QString, plugin);
        QFETCH(QJsonObject, body);
        QFETCH(QString, who);
        QString key;
        if (who == QLatin1String("other lesson"))
            key = credential(kOtherLesson, studentUid());
        else if (who == QLatin1String("member"))
            key = credential(kLesson, studentUid());
        Probe probe;
        QString error;
        const bool opened = probe.open(key, &error);
        if (who == QLatin1String("none")) {
            // No credential: the server opens no session, so nothing can be asked.
            QVERIFY2(!opened && error.startsWith(QLatin1String("403")), qPrintable(error));
            return;
        }
        QVERIFY2(opened, qPrintable(error));
        const QJsonObject answer = probe.ask(plugin, body);
        const bool refused = JanusClient::errorCode(answer) != 0;
        if (body.value("request").toString() == QLatin1String("list"))
            QVERIFY2(refused || !listsRoom(answer, kLesson), qPrintable(compact(answer)));
        else
            QVERIFY2(refused, qPrintable(QStringLiteral("answered: ") + compact(answer)));
    }

    // After all that the room is as it was: the teacher still in it, unmuted, seen by a member.
    void roomIsIntactAfterwards()
    {
        Probe member;
        QString error;
        QVERIFY2(member.open(credential(kLesson, studentUid()), &error), qPrintable(error));
        const QJsonObject answer
            = member.ask(kVideoRoom, QJsonObject {{"request", "listparticipants"}, {"room", kLesson}});
        const QJsonArray participants = dataOf(answer).value("participants").toArray();
        QCOMPARE(participants.size(), 1);
        QCOMPARE(participants.first().toObject().value("id").toString(), teacherUid());
        QVERIFY(m_teacher->liveEvents("ZOLIVE_JOIN_FAIL").isEmpty());
        QVERIFY(m_teacher->liveEvents("ZOLIVE_NETWORK_STATUS").isEmpty());
        // What was missing above is the room's secret, which only the server's side holds.
        const QJsonObject edited = member.ask(kVideoRoom,
            QJsonObject {{"request", "edit"}, {"room", kLesson},
                {"new_description", "edited by its operator"},
                {"secret", m_servers.janus()->roomSecret(kLesson)}});
        QVERIFY2(JanusClient::errorCode(edited) == 0, qPrintable(compact(edited)));
    }

    // A member of one lesson joins another lesson's room with its own credential: refused by the
    // room (its allowed list), at once and for good.
    void memberOfAnotherLessonCannotJoin()
    {
        auto student
            = memberIn(kOtherLesson, credential(kLesson, QStringLiteral("10002")), QStringLiteral("10002"));
        QVERIFY(student);
        const ChannelMember::Event failure = student->waitForLive(QStringLiteral("ZOLIVE_JOIN_FAIL"));
        QVERIFY2(!failure.name.isEmpty(), qPrintable(student->errors()));
        QCOMPARE(failure.payload().toObject().value("code").toInt(), 433);
        QVERIFY(student->liveEvents("ZOLIVE_JOIN_SUCCESS").isEmpty());
    }

    // A member with its own valid credential publishes under the teacher's uid: refused while the
    // teacher is there, and the teacher's client neither leaves nor is told it signed in elsewhere;
    // the other member keeps seeing the teacher.
    void anotherMembersUidIsRefused()
    {
        auto student = memberIn(kLesson, credential(kLesson, studentUid()), studentUid());
        QVERIFY(student);
        QVERIFY2(joined(*student), qPrintable(student->errors()));
        student->send("watch", {{"uid", teacherUid()}});
        m_teacher->send("watch", {{"uid", studentUid()}});
        QVERIFY(student->waitForFrames(teacherUid(), 5));
        QVERIFY(m_teacher->waitForFrames(studentUid(), 5));

        Probe impostor;
        QString error;
        QVERIFY2(impostor.open(credential(kLesson, studentUid()), &error), qPrintable(error));
        const QJsonObject answer = impostor.ask(kVideoRoom,
            QJsonObject {{"request", "join"}, {"ptype", "publisher"}, {"room", kLesson},
                {"token", credential(kLesson, studentUid())}, {"id", teacherUid()},
                {"display", teacherUid()}});
        QCOMPARE(JanusClient::errorCode(answer), 436); // the id is taken
        const qint64 seen = student->framesFrom(teacherUid());
        const qint64 teacherSaw = m_teacher->framesFrom(studentUid());
        QVERIFY(student->waitForFrames(teacherUid(), seen + 15));
        QVERIFY(m_teacher->waitForFrames(studentUid(), teacherSaw + 15));
        QVERIFY(m_teacher->liveEvents("ZOLIVE_USER_FORCE_OFFLINE").isEmpty());
        QVERIFY(m_teacher->liveEvents("ZOLIVE_JOIN_FAIL").isEmpty());
        QVERIFY(m_teacher->liveEvents("ZOLIVE_USER_LEAVE").isEmpty());
        QVERIFY(student->liveEvents("ZOLIVE_USER_LEAVE").isEmpty());
        QCOMPARE(student->liveEvents("ZOLIVE_USER_JOIN").size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestMediaRooms)
#include "test_mediarooms.moc"
