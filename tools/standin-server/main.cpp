// norvale-standin: the stand-in operator API as a program of its own, on 127.0.0.1.
//
//   norvale-standin [--env-file PATH] [--mqtt-broker HOST:PORT] [--broker-admin-file PATH]
//                   [--fail ENDPOINT=KIND[:CODE]]... [--test-controls]
//   norvale-standin --media-rooms
//
// It prints its origin and the demo accounts, and with --env-file writes the environment lines
// (NORVALE_SERVER_*_ORIGIN=...) that point a client at it; with --mqtt-broker also the lines of the
// classroom broker (NORVALE_IM_MQTT_SCHEME/HOST/PORT, the start-up keys im/mqtt_*), so every
// client started with that file meets the others on one broker. --broker-admin-file names a file of
// two lines, the user name and the password of the broker's dynamic-security administrator: every
// login is then registered with the broker (its own MQTT and signalling credentials, its own
// lessons' topics only). --fail switches a failure on from
// the start (KIND: refuse, status, notjson, silent); with --test-controls (for tests only),
// POST /standin/failure and /standin/clear switch them while it runs, for anyone who asks. --media-rooms
// prints each lesson's media room and key, the rooms a private media server needs (scripts/run), and exits.

#include "standin-server/standinapi.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <cstdio>

namespace {

QStringList originVariables()
{
    return {"NORVALE_SERVER_MAIN_API_ORIGIN", "NORVALE_SERVER_MAIN_WEB_ORIGIN", "NORVALE_SERVER_US_ORIGIN",
        "NORVALE_SERVER_EU_ORIGIN", "NORVALE_SERVER_SG_ORIGIN", "NORVALE_SERVER_DEFAULT_ORIGIN",
        "NORVALE_SERVER_USER_SITE_ORIGIN", "NORVALE_SERVER_LAN_TEST_ORIGIN",
        "NORVALE_SERVER_RECORD_SITE_ORIGIN"};
}

struct Broker
{
    QString host;
    int port = 0;
};

// "host:port" with a port of 1 to 65535.
bool parseBroker(const QString& text, Broker* broker)
{
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    bool ok = false;
    broker->host = text.left(colon).trimmed();
    broker->port = text.mid(colon + 1).toInt(&ok);
    return ok && !broker->host.isEmpty() && broker->port > 0 && broker->port <= 65535;
}

bool writeEnvFile(const QString& path, const QString& origin, const Broker& broker)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const QString& name : originVariables())
        out << name << '=' << origin << '\n';
    if (!broker.host.isEmpty()) {
        out << "NORVALE_IM_MQTT_SCHEME=tcp\n";
        out << "NORVALE_IM_MQTT_HOST=" << broker.host << '\n';
        out << "NORVALE_IM_MQTT_PORT=" << broker.port << '\n';
    }
    out.flush();
    return file.commit();
}

bool applyFailure(StandInApi& api, const QString& text)
{
    const int equals = text.indexOf('=');
    if (equals <= 0)
        return false;
    const QString endpoint = text.left(equals);
    const QStringList kindAndCode = text.mid(equals + 1).split(':');
    StandInApi::Failure failure = StandInApi::Failure::None;
    if (!StandInApi::failureFromText(kindAndCode.value(0), &failure))
        return false;
    api.setFailure(endpoint, failure, kindAndCode.value(1).toInt(), QStringLiteral("switched on at start"));
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("norvale-standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in of the operator's HTTP API on loopback"));
    parser.addHelpOption();
    const QCommandLineOption envFile(QStringLiteral("env-file"),
        QStringLiteral("Write the client's environment lines to <path>."), QStringLiteral("path"));
    const QCommandLineOption fail(QStringLiteral("fail"),
        QStringLiteral("Switch a failure on: <endpoint>=<kind>[:<code>]."), QStringLiteral("failure"));
    const QCommandLineOption mqttBroker(QStringLiteral("mqtt-broker"),
        QStringLiteral("Name the classroom MQTT broker <host:port> in the environment lines."),
        QStringLiteral("host:port"));
    const QCommandLineOption mediaRooms(QStringLiteral("media-rooms"),
        QStringLiteral("Print each lesson's media room and its members' credentials (\"<class id> "
                       "<credential>...\") and exit."));
    const QCommandLineOption mediaSecretFile(QStringLiteral("media-secret-file"),
        QStringLiteral("Make the members' media credentials with the secret in <path> (else a random one)."),
        QStringLiteral("path"));
    const QCommandLineOption brokerAdminFile(QStringLiteral("broker-admin-file"),
        QStringLiteral("Register every login with the broker of --mqtt-broker as the administrator named in "
                       "<path> (user name and password, one a line)."),
        QStringLiteral("path"));
    parser.addOption(envFile);
    parser.addOption(brokerAdminFile);
    parser.addOption(mqttBroker);
    parser.addOption(mediaRooms);
    parser.addOption(mediaSecretFile);
    parser.addOption(fail);
    const QCommandLineOption testControls(QStringLiteral("test-controls"),
        QStringLiteral("For tests: take failure switches over HTTP (POST /standin/failure, /standin/clear) "
                       "from anyone."));
    parser.addOption(testControls);
    parser.process(app);

    Broker broker;
    if (parser.isSet(mqttBroker) && !parseBroker(parser.value(mqttBroker), &broker)) {
        std::fprintf(stderr, "norvale-standin: bad --mqtt-broker value: %s\n",
            qUtf8Printable(parser.value(mqttBroker)));
        return 2;
    }

    StandInApi api;
    if (parser.isSet(mediaSecretFile)) {
        QFile file(parser.value(mediaSecretFile));
        const QByteArray secret = file.open(QIODevice::ReadOnly) ? file.read(4096).trimmed() : QByteArray();
        if (secret.size() < 16) {
            std::fprintf(stderr, "norvale-standin: no media secret (16 characters or more) in %s\n",
                qUtf8Printable(parser.value(mediaSecretFile)));
            return 2;
        }
        api.setMediaSecret(secret);
    }
    if (parser.isSet(mediaRooms)) {
        for (const StandInApi::Lesson& lesson : api.lessons()) {
            std::printf("%s %s\n", qUtf8Printable(lesson.id),
                qUtf8Printable(api.mediaCredentials(lesson.id).join(QLatin1Char(' '))));
        }
        return 0;
    }
    if (parser.isSet(brokerAdminFile)) {
        QFile file(parser.value(brokerAdminFile));
        const QList<QByteArray> lines
            = file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>();
        if (broker.host.isEmpty() || lines.size() < 2 || lines.at(0).isEmpty()) {
            std::fprintf(stderr,
                "norvale-standin: --broker-admin-file needs --mqtt-broker and a file of a user "
                "name and a password\n");
            return 2;
        }
        api.setBrokerAdmin(QStringLiteral("tcp://%1:%2").arg(broker.host).arg(broker.port),
            QString::fromUtf8(lines.at(0)), QString::fromUtf8(lines.at(1)));
    }
    for (const QString& failure : parser.values(fail)) {
        if (!applyFailure(api, failure)) {
            std::fprintf(stderr, "norvale-standin: bad --fail value: %s\n", qUtf8Printable(failure));
            return 2;
        }
    }
    api.setTestControls(parser.isSet(testControls));
    if (!api.start()) {
        std::fprintf(stderr, "norvale-standin: cannot listen on 127.0.0.1\n");
        return 1;
    }
    if (parser.isSet(envFile) && !writeEnvFile(parser.value(envFile), api.origin(), broker)) {
        std::fprintf(stderr, "norvale-standin: cannot write %s\n", qUtf8Printable(parser.value(envFile)));
        return 1;
    }
    std::printf("origin: %s\n", qUtf8Printable(api.origin()));
    if (!broker.host.isEmpty())
        std::printf("mqtt broker: tcp://%s:%d\n", qUtf8Printable(broker.host), broker.port);
    std::printf("demo student: %s / %s\n", qUtf8Printable(StandInApi::demoStudent().username),
        qUtf8Printable(StandInApi::demoStudent().password));
    std::printf("demo teacher: %s / %s\n", qUtf8Printable(StandInApi::demoTeacher().username),
        qUtf8Printable(StandInApi::demoTeacher().password));
    std::fflush(stdout);
    return app.exec();
}
