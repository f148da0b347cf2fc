// Another member of a lesson for the lesson tests: the client's classroom in a child process
// (LessonRunner: signed in to the stand-in API, the lesson entered as the lobby enters it), built
// as the student (classpeer) and as the teacher (classpeer_teacher), driven by JSON command lines
// on stdin and reporting JSON event lines on stdout ({"event": name, "args": [...]}), like the
// imclient helper. The broker, the stand-in API and the media server come from the environment, as
// for the client.

#include "biz/im/mqtt/mqttimsdk.h"
#include "live/liveengine.h"
#include "mgr/singleton.h"
#include "mgr/zostrovamgr.h"
#include "support/lessonrunner.h"
#include "support/linepeer.h"
#include "widget/student/studentclasswidget.h"
#include "widget/student/studentvideocontrolutil.h"
#include "widget/student/studentvideoplayerwidget.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <memory>

namespace {
using LineProtocol::arg;
using LineProtocol::report;

std::unique_ptr<LessonRunner> g_runner;

void run(const QJsonObject& command)
{
    const QString name = arg(command, "cmd");
    const int id = command.value(QLatin1String("id")).toInt();
    if (name == QLatin1String("enter")) {
        // "day": the day's lessons in list order, as the teacher lobby hands them on.
        QStringList day;
        for (const QJsonValue& value : command.value(QLatin1String("day")).toArray())
            day.append(value.toString());
        g_runner->setDayClassIds(day);
        QString error;
        const bool ok = g_runner->signIn(arg(command, "account"), arg(command, "password"), &error)
            && g_runner->enter(arg(command, "classId"), &error);
        report(QStringLiteral("entered"), {ok, g_runner->ownUid(), error});
    } else if (name == QLatin1String("state")) {
        // What this member sees of another: its tile's pictures and channel mark, the board; and
        // of itself: the board's page, its own microphone and the lesson it is in.
        const QString uid = arg(command, "uid");
        report(QStringLiteral("state"),
            {id, g_runner->framesFrom(uid), g_runner->isInChannel(uid), g_runner->isBoardReady(),
                g_runner->units(), g_runner->isConnected(), g_runner->boardPage(),
                g_runner->isOwnAudioMuted(), g_runner->classId()});
    } else if (name == QLatin1String("stroke")) {
        QVector<QPoint> points;
        const QJsonArray list = command.value(QLatin1String("points")).toArray();
        for (const QJsonValue& value : list)
            points.append(QPoint(value.toArray().at(0).toInt(), value.toArray().at(1).toInt()));
        g_runner->drawStroke(points);
        report(QStringLiteral("stroke.done"), {id});
    } else if (name == QLatin1String("video")) {
        // The teacher's teaching video as this student follows it: the player window open, playing,
        // paused, its position (ms), its video id, and the own microphone held back; with "path",
        // a picture of the player window is saved there.
        auto* page = qobject_cast<StudentClassWidget*>(g_runner->page());
        StudentVideoPlayerWidget* player = page ? page->videoControl()->player() : nullptr;
        LiveEngine* engine = ZoStrovaMgr::instance()->engine();
        const QString path = arg(command, "path");
        const bool saved = player && !path.isEmpty() && player->grab().save(path);
        report(QStringLiteral("video"),
            {id, player != nullptr, player && player->mediaUtil().isPlaying(),
                player && player->mediaUtil().isPaused(),
                player ? double(player->player()->position()) : -1.0,
                player ? player->material().id : QString(), engine && engine->isLocalAudioHeld(), saved});
    } else if (name == QLatin1String("prize")) {
        // The mode shown, and the award of uid: recorded in the member list, flown on the page,
        // landed.
        const QString uid = arg(command, "uid");
        const int award = command.value(QLatin1String("award")).toInt();
        report(QStringLiteral("prize"),
            {id, g_runner->modeType(), g_runner->lastAward(uid), g_runner->awardFlew(uid, award),
                g_runner->awardLanded(uid)});
    } else if (name == QLatin1String("next")) {
        // The teacher's next-lesson button.
        report(QStringLiteral("next.pressed"), {id, g_runner->pressNextLesson()});
    } else if (name == QLatin1String("grab")) {
        report(QStringLiteral("grabbed"), {id, g_runner->save(arg(command, "path"))});
    } else if (name == QLatin1String("leave")) {
        g_runner->leave();
        report(QStringLiteral("left"), {id});
    } else {
        report(QStringLiteral("error"), {QStringLiteral("unknown command"), name});
    }
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // As in the program, whose lobby stays open: closing a lesson (the teacher's move to the next
    // one) does not end the process; the test's closed input does.
    app.setQuitOnLastWindowClosed(false);
    g_runner = std::make_unique<LessonRunner>();
    LinePeer commands(run);
    report(QStringLiteral("ready"));
    const int code = app.exec();
    g_runner.reset();
    Singleton<MqttImSdk>::instance()->destory();
    return code;
}
