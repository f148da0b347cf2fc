// The lesson's media rooms on the private Janus server as scripts/run and the lesson tests start it
// (LessonServers: the stand-in's lessons, each a video room and a text room): somebody who reaches
// the server without a credential can neither see nor change any room.

#include "live/janusclient.h"
#include "support/lessonservers.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>
#include <functional>

namespace {
const QString kLesson = QStringLiteral("9001");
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
    // False with the reason when the server gives no session.
    bool open(QString* error)
    {
        QSignalSpy ready(&m_client, &JanusClient::signal_sessionReady);
        QSignalSpy lost(&m_client, &JanusClient::signal_connectionLost);
        m_client.open(QUrl(qEnvironmentVariable("NORVALE_LIVE_JANUS_URL")));
        WAIT_UNTIL(!ready.isEmpty() || !lost.isEmpty(), kWaitMs);
        if (!lost.isEmpty())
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

    JanusClient& client() { return m_client; }

private:
    JanusClient m_client;
};

bool listsRoom(const QJsonObject& answer, const QString& room)
{
    const QJsonArray rooms
        = answer.value("plugindata").toObject().value("data").toObject().value("list").toArray();
    for (const QJsonValue& value : rooms) {
        if (value.toObject().value("room").toVariant().toString() == room)
            return true;
    }
    return false;
}
} // namespace

class TestMediaRooms : public QObject
{
    Q_OBJECT
private:
    LessonServers m_servers;

private slots:
    void initTestCase()
    {
        const QString unavailable = LessonServers::unavailableReason();
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        QString error;
        QVERIFY2(m_servers.start({kLesson, QStringLiteral("9002")}, &error), qPrintable(error));
    }

    // Each request of somebody without a credential is refused: the room stays unseen and unchanged.
    void outsiderIsRefused_data()
    {
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<QJsonObject>("body");
        const QJsonObject room {{"room", kLesson}};
        auto with = [&room](QJsonObject body) {
            for (auto it = room.begin(); it != room.end(); ++it)
                body.insert(it.key(), it.value());
            return body;
        };
        QTest::newRow("list video rooms") << kVideoRoom << QJsonObject {{"request", "list"}};
        QTest::newRow("list text rooms") << kTextRoom << QJsonObject {{"request", "list"}};
        QTest::newRow("list video participants") << kVideoRoom << with({{"request", "listparticipants"}});
        QTest::newRow("list text participants") << kTextRoom << with({{"request", "listparticipants"}});
        QTest::newRow("join") << kVideoRoom
                              << with({{"request", "join"}, {"ptype", "publisher"}, {"display", "outsider"}});
        QTest::newRow("subscribe") << kVideoRoom
                                   << with({{"request", "join"}, {"ptype", "subscriber"},
                                          {"streams", QJsonArray {QJsonObject {{"feed", "10001"}}}}});
        QTest::newRow("edit pin") << kVideoRoom << with({{"request", "edit"}, {"new_pin", "outsider-pin"}});
        QTest::newRow("edit text room pin")
            << kTextRoom << with({{"request", "edit"}, {"new_pin", "outsider-pin"}});
        QTest::newRow("moderate") << kVideoRoom
                                  << with({{"request", "moderate"}, {"id", "10001"}, {"mid", "0"},
                                         {"mute", true}});
        QTest::newRow("kick") << kVideoRoom << with({{"request", "kick"}, {"id", "10001"}});
        QTest::newRow("destroy") << kVideoRoom << with({{"request", "destroy"}});
        QTest::newRow("destroy text room") << kTextRoom << with({{"request", "destroy"}});
        QTest::newRow("create") << kVideoRoom << QJsonObject {{"request", "create"}, {"room", "outsider"}};
    }

    void outsiderIsRefused()
    {
        QFETCH(QString, plugin);
        QFETCH(QJsonObject, body);
        Probe probe;
        QString error;
        if (!probe.open(&error))
            return; // no session at all: nothing can be asked
        const QJsonObject answer = probe.ask(plugin, body);
        const bool refused = JanusClient::errorCode(answer) != 0;
        if (body.value("request").toString() == QLatin1String("list"))
            QVERIFY2(refused || !listsRoom(answer, kLesson), "the outsider sees the lesson's room");
        else
            QVERIFY2(refused,
                qPrintable(QStringLiteral("the outsider was answered: ")
                    + QJsonDocument(answer).toJson(QJsonDocument::Compact)));
    }
};

QTEST_GUILESS_MAIN(TestMediaRooms)
#include "test_mediarooms.moc"
