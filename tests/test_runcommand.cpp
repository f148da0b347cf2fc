// The environment that scripts/run gives the client: the stand-in writes it (origins and the
// private broker) and a client started with exactly those lines reaches that broker, over MQTT and
// signalling. A broker that cannot be reached is named in the log with the reason.
#include "biz/im/mqtt/mqttimsdk.h"
#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "standin-server/localhttpserver.h"
#include "support/impeer.h"
#include "support/messagecapture.h"
#include "support/mosquittobroker.h"
#include "support/rawmqtt.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Starts norvale-standin as scripts/run does and returns the environment lines it wrote.
bool runStandIn(QProcess& server, const QStringList& arguments, const QString& envFile, QStringList* lines)
{
    // The process is left running on success, and the caller ends it. If a test returns early, the
    // QProcess destructor kills it.
    server.setProgram(TestSupport::programPath(QStringLiteral("norvale-standin")));
    server.setArguments(QStringList {QStringLiteral("--env-file"), envFile} + arguments);
    server.start();
    if (!server.waitForStarted(5000))
        return false;
    // The file is written some time after the process starts. Waiting for a size above 0, and not
    // just for the file to exist, avoids reading it when it has been created but not yet filled.
    QFile file(envFile);
    if (!QTest::qWaitFor([&] { return file.exists() && file.size() > 0; }, 10000))
        return false;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    *lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return true;
}

} // namespace

class TestRunCommand : public QObject
{
    Q_OBJECT

private slots:
    void theRunEnvironmentPointsTheClientAtThePrivateBroker()
    {
        MosquittoBroker broker;
        ImPeer::admit(broker, QStringLiteral("4242"));
        QString error;
        QVERIFY2(broker.start(&error), qPrintable(error));

        QTemporaryDir dir;
        QProcess server;
        QStringList lines;
        QVERIFY(runStandIn(server,
            {QStringLiteral("--mqtt-broker"), QStringLiteral("127.0.0.1:%1").arg(broker.port())},
            dir.filePath(QStringLiteral("standin.env")), &lines));
        QVERIFY2(
            lines.contains(QStringLiteral("NORVALE_IM_MQTT_HOST=127.0.0.1")), qPrintable(lines.join('\n')));

        // Nothing of this process's own broker settings: only what the file says.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // keys() returns a list of its own, so removing entries from the environment inside the
        // loop does not disturb the iteration.
        for (const QString& name : environment.keys()) {
            if (name.startsWith(QLatin1String("NORVALE_")))
                environment.remove(name);
        }
        for (const QString& line : qAsConst(lines)) {
            // Splits at the first equals sign, so a value may contain further ones. A position of
            // -1 means no sign and 0 means an empty name; both fail the test.
            const int equals = line.indexOf(QLatin1Char('='));
            QVERIFY2(equals > 0, qPrintable(line));
            environment.insert(line.left(equals), line.mid(equals + 1));
        }

        // What reaches the private broker: the client's presence in its lesson.
        RawMqtt watcher;
        // The watcher subscribes before the client starts, because a broker passes a message that
        // is not retained only to those subscribed when it arrives.
        QVERIFY(watcher.connect(broker.uri(), QStringLiteral("run-command-watcher")));
        QVERIFY(watcher.subscribe(QStringLiteral("tp/mirelo/signal/#")));

        ImPeer client;
        QVERIFY2(client.start(environment), qPrintable(client.errors()));
        client.setUser(QStringLiteral("4242"), QStringLiteral("9001"));
        QVERIFY2(client.enterMqttLesson(QStringLiteral("4242"), QStringLiteral("9001")),
            qPrintable(client.errors()));
        QVERIFY2(client.enterSignalling(QStringLiteral("4242"), QString()), qPrintable(client.errors()));
        // Delivery is asynchronous, so this polls for up to 5 s. The 9001 in the topic is the id
        // passed to setUser and enterMqttLesson above.
        QTRY_VERIFY_WITH_TIMEOUT(
            !watcher.messagesOn(QStringLiteral("tp/mirelo/signal/channel/9001/message")).isEmpty(), 5000);
        client.stop();
        server.terminate();
        QVERIFY(server.waitForFinished(5000));
    }

    // As scripts/run starts it, the stand-in is the broker's administrator: every login it issues
    // is registered with credentials of its own, which open that account's lessons; nothing else
    // gets in.
    void theStandInRegistersEveryLoginWithTheBroker()
    {
        MosquittoBroker broker;
        QString error;
        QVERIFY2(broker.start(&error), qPrintable(error));
        QTemporaryDir dir;
        const QString adminFile = dir.filePath(QStringLiteral("broker-admin"));
        QFile admin(adminFile);
        QVERIFY(admin.open(QIODevice::WriteOnly));
        admin.write(QByteArray(MosquittoBroker::kAdminUser) + '\n' + broker.adminPassword().toUtf8() + '\n');
        admin.close();
        QProcess server;
        QStringList lines;
        QVERIFY(runStandIn(server,
            {QStringLiteral("--mqtt-broker"), QStringLiteral("127.0.0.1:%1").arg(broker.port()),
                QStringLiteral("--broker-admin-file"), adminFile},
            dir.filePath(QStringLiteral("standin.env")), &lines));
        const QString prefix = QStringLiteral("NORVALE_SERVER_MAIN_API_ORIGIN=");
        QString origin;
        for (const QString& line : qAsConst(lines)) {
            if (line.startsWith(prefix))
                origin = line.mid(prefix.size());
        }
        QVERIFY(!origin.isEmpty());

        // The demo student signs in as the client does.
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(origin + QStringLiteral("/NV1/PcStudents/login")));
        request.setHeader(
            QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        // The form carries the password as the 32 hex digits of its MD5 digest, not as plain text.
        const QByteArray password = QCryptographicHash::hash("norvale-demo", QCryptographicHash::Md5).toHex();
        // The network manager is the reply's parent and would delete it too. Being declared later,
        // the unique_ptr is destroyed first, and the reply then leaves its parent, so it is
        // deleted once.
        std::unique_ptr<QNetworkReply> reply(network.post(
            request, "username=13800000001&password=" + password + "&os=1&sdk_type=1&source=1&version=1"));
        // Attaching the spy after the post loses nothing: the reply finishes from the event loop,
        // which does not run until the wait below.
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        QString session;
        for (const QNetworkCookie& cookie :
            reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>()) {
            // The session cookie of the login doubles as the broker password: the member below
            // connects with it.
            if (cookie.name() == "PHPSESSID")
                session = QString::fromLatin1(cookie.value());
        }
        QVERIFY(!session.isEmpty());

        // Three connections mark out the access rules. The account with its session may read its
        // lesson's topic but not the wildcard over all signalling; the same account with a wrong
        // password is turned away, and so is an anonymous client.
        RawMqtt member;
        QVERIFY(member.connectAsMember(broker.uri(), QStringLiteral("username_student_10001"), session));
        QVERIFY(member.subscribe(QStringLiteral("tp/mirelo/signal/channel/9001/message")));
        QVERIFY(!member.subscribe(QStringLiteral("tp/mirelo/signal/#")));
        RawMqtt guess;
        QVERIFY(!guess.connectAsMember(
            broker.uri(), QStringLiteral("username_student_10001"), QStringLiteral("not-the-session")));
        RawMqtt outsider;
        QVERIFY(!outsider.connectAnonymously(broker.uri(), QStringLiteral("run-outsider")));
        server.terminate();
        QVERIFY(server.waitForFinished(5000));
    }

    void aBadBrokerValueIsRefused()
    {
        QTemporaryDir dir;
        QProcess server;
        server.setProgram(TestSupport::programPath(QStringLiteral("norvale-standin")));
        // The broker value has no port, unlike the host:port form used in the tests above.
        server.setArguments({QStringLiteral("--env-file"), dir.filePath(QStringLiteral("standin.env")),
            QStringLiteral("--mqtt-broker"), QStringLiteral("127.0.0.1")});
        server.start();
        QVERIFY(server.waitForFinished(10000));
        QCOMPARE(server.exitCode(), 2);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("standin.env"))));
    }

    void aFailedConnectNamesTheBrokerAndTheReason()
    {
        // With nothing listening on this port, the connection attempt fails on the local machine
        // without needing a network.
        const quint16 port = LocalHttpServer::unusedPort();
        // Both variables are in place before this test fetches and initialises the SDK; the
        // address in the expected log line shows that they took effect.
        qputenv("NORVALE_IM_MQTT_HOST", "127.0.0.1");
        qputenv("NORVALE_IM_MQTT_PORT", QByteArray::number(port));
        StudentLoginDataEntity login;
        login.id = QStringLiteral("1001");
        Singleton<StudentCurrentUser>::instance()->setLoginData(login);
        MqttImSdk* mqtt = Singleton<MqttImSdk>::instance();
        mqtt->init(QStringLiteral("1001"));

        // The capture and the spy are set up before login, so neither the log line nor the signal
        // can be missed.
        MessageCapture capture;
        QSignalSpy failed(mqtt, &MqttImSdk::signal_loginFailure);
        mqtt->login(QStringLiteral("9001"), QStringLiteral("1001"), QStringLiteral("session"));
        // wait returns as soon as the signal comes, so the 40 s only matter when the connection is
        // slow to fail.
        QVERIFY(failed.wait(40000));
        QVERIFY2(!failed.first().at(1).toString().isEmpty(), "the failure has no reason text");
        // The reason is taken from the signal itself, so its wording may vary by system, but the
        // log must give the same text together with the broker's address.
        const QString expected = QStringLiteral("cannot connect to tcp://127.0.0.1:%1: %2")
                                     .arg(port)
                                     .arg(failed.first().at(1).toString());
        QVERIFY2(capture.contains(expected), qPrintable(capture.messages().join('\n')));
        mqtt->destory();
        // The environment belongs to the whole process, so the dead port is taken out again for
        // whatever runs later.
        qunsetenv("NORVALE_IM_MQTT_HOST");
        qunsetenv("NORVALE_IM_MQTT_PORT");
    }
};

QTEST_GUILESS_MAIN(TestRunCommand)
#include "test_runcommand.moc"
