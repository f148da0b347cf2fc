// norvale-janus: a private Janus media server for local runs, in a network of its own (the test
// fixture JanusServer as a program). Needs root.
//
//   norvale-janus [--env-file PATH] [--room ID[=CREDENTIAL,...]]... [--rooms-file PATH]
//
// It makes the server's and the members' network namespaces, starts janus with the rooms given,
// each closed to all but the member credentials listed (--rooms-file: lines "<room id>
// <credential>...", as "norvale-standin --media-rooms" prints them), prints the server's address
// and the file of its secrets and, with --env-file, writes the environment lines that point a client
// at it (NORVALE_LIVE_JANUS_URL) and name the members' namespace, where the client has to run
// (NORVALE_LIVE_NETNS). It runs until SIGINT or SIGTERM, then ends janus and removes both namespaces.

#include "support/janusserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    const ssize_t written = ::write(signalPipe[1], &byte, 1);
    (void)written;
}

bool readRooms(const QString& path, JanusServer& server)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    int lines = 0;
    while (!in.atEnd() && ++lines <= 10000) {
        const QStringList fields = in.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!fields.isEmpty() && !server.addRoom(fields.at(0), fields.mid(1)))
            std::fprintf(stderr, "norvale-janus: room skipped: %s\n", qUtf8Printable(fields.at(0).left(64)));
    }
    return true;
}

bool writeEnvFile(const QString& path, const JanusServer& server)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out << "NORVALE_LIVE_JANUS_URL=" << server.url() << '\n';
    out << "NORVALE_LIVE_NETNS=" << server.memberNamespace() << '\n';
    out.flush();
    return file.commit();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("norvale-janus"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A private Janus media server in a network of its own"));
    parser.addHelpOption();
    const QCommandLineOption envFile(QStringLiteral("env-file"),
        QStringLiteral("Write the client's environment lines to <path>."), QStringLiteral("path"));
    const QCommandLineOption room(QStringLiteral("room"),
        QStringLiteral("A room <id>=<credential>[,<credential>...] (the members admitted)."),
        QStringLiteral("room"));
    const QCommandLineOption roomsFile(QStringLiteral("rooms-file"),
        QStringLiteral("Rooms, one \"<id> <credential>...\" a line."), QStringLiteral("path"));
    parser.addOption(envFile);
    parser.addOption(room);
    parser.addOption(roomsFile);
    parser.process(app);

    const QString unavailable = JanusServer::unavailableReason();
    if (!unavailable.isEmpty()) {
        std::fprintf(stderr, "norvale-janus: %s\n", qUtf8Printable(unavailable));
        return 1;
    }
    JanusServer server;
    for (const QString& text : parser.values(room)) {
        const int equals = text.indexOf(QLatin1Char('='));
        const QString id = equals < 0 ? text : text.left(equals);
        const QStringList credentials
            = equals < 0 ? QStringList() : text.mid(equals + 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (!server.addRoom(id, credentials)) {
            std::fprintf(stderr, "norvale-janus: bad --room value: %s\n", qUtf8Printable(text));
            return 2;
        }
    }
    if (parser.isSet(roomsFile) && !readRooms(parser.value(roomsFile), server)) {
        std::fprintf(stderr, "norvale-janus: cannot read %s\n", qUtf8Printable(parser.value(roomsFile)));
        return 2;
    }

    if (::pipe(signalPipe) != 0)
        return 1;
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "norvale-janus: %s\n", qUtf8Printable(error));
        return 1;
    }
    if (parser.isSet(envFile) && !writeEnvFile(parser.value(envFile), server)) {
        std::fprintf(stderr, "norvale-janus: cannot write %s\n", qUtf8Printable(parser.value(envFile)));
        return 1;
    }
    std::printf("media server: %s (members' network: %s; its secrets: %s)\n", qUtf8Printable(server.url()),
        qUtf8Printable(server.memberNamespace()), qUtf8Printable(server.secretsFile()));
    std::fflush(stdout);
    const int status = app.exec();
    server.tearDown();
    return status;
}
