// A student's class page in its own process for the classroom tests: the real student page (board,
// strip, tiles) on the client's signalling, MQTT and message-layer code and a live engine on a
// loopback media channel, driven by JSON command lines on stdin and reporting as JSON event lines
// on stdout ({"event": name, "args": [...]}), like the imclient helper. The broker and the operator
// API come from the environment, as for the client.

#include "biz/httpapi/entity/classinfoentity.h"
#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "live/rtcengine.h"
#include "mgr/http/httpmgr.h"
#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "mgr/zostrovamgr.h"
#include "support/boarddriver.h"
#include "support/loopbackchannel.h"
#include "utility/userlist.h"
#include "widget/student/studentclasswidget.h"
#include "widget/widgetwhiteboard.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {
// Compact JSON escapes line breaks inside strings, so one event is exactly one line. The flush
// matters because stdout is buffered in blocks when it is a pipe, and the reader would otherwise
// wait for lines already written.
void report(const QString& event, const QJsonArray& args = {})
{
    QJsonObject line;
    line.insert(QStringLiteral("event"), event);
    line.insert(QStringLiteral("args"), args);
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A missing field or one that isn't a string gives an empty string, so callers see no difference
// between absent and empty.
QString arg(const QJsonObject& command, const char* key)
{
    return command.value(QLatin1String(key)).toString();
}

// Owns the window and, through Qt's parent link, the page in it. Both pointers are null until
// start has run, which dump, grab and the shutdown in main check for.
std::unique_ptr<QWidget> g_room;
StudentClassWidget* g_page = nullptr;

// The lesson's members from {"members": [{"uid", "type", "name"}...]}; uid is the signed-in student.
void setMembers(const QJsonObject& command, const QString& uid)
{
    StudentLoginDataEntity login;
    login.id = uid;
    Singleton<StudentCurrentUser>::instance()->setLoginData(login);
    UserList* members = UserList::instance();
    // Emptied first, because the array positions below are passed on as indexes into this list.
    members->clear();
    members->setClassId(arg(command, "classId"));
    const QJsonArray list = command.value(QLatin1String("members")).toArray();
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject member = list.at(i).toObject();
        UserInfo info;
        info.uid = member.value(QLatin1String("uid")).toString();
        info.nickname = member.value(QLatin1String("name")).toString();
        info.userType = member.value(QLatin1String("type")).toInt();
        members->addUserInfo(info);
        // Type 2 marks the teacher. With a teacher first and the signed-in student second, the
        // teacher index is 0 and the current user's is 1.
        if (info.userType == 2)
            members->setTeacherIdx(i);
        if (info.uid == uid)
            members->setCurUserIdx(i);
    }
}

// Signs in, builds the page in a room of the given size and starts the lesson.
void start(const QJsonObject& command)
{
    const QString uid = arg(command, "uid");
    setMembers(command, uid);
    HttpMgr::instance()->setPhpSessionId(arg(command, "session"));
    Singleton<AgoraIMSdk>::instance()->init();
    Singleton<MqttImSdk>::instance()->init(uid);
    // Connected before StartClass below, so a join that completes quickly is still reported.
    QObject::connect(Singleton<MqttImSdk>::instance(), &MqttImSdk::signal_joinChannelSuccess,
        [](const QString& classId) { report(QStringLiteral("mqtt.joinChannelSuccess"), {classId}); });
    QObject::connect(Singleton<AgoraIMSdk>::instance(), &AgoraIMSdk::signal_onChannelJoined,
        [](const QString& channel) { report(QStringLiteral("sig.channelJoined"), {channel}); });

    // Set before the manager is initialised and the lesson starts. The Shared object is made once
    // per call and handed to the factory for its channels to use in common.
    RtcEngine::instance()->setChannelFactory(
        LoopbackChannel::factory(std::make_shared<LoopbackChannel::Shared>()));
    ZoLiveInitParams params;
    params.userId = uid;
    ZoStrovaMgr::instance()->init(params);

    g_room = std::make_unique<QWidget>();
    g_room->setWindowTitle(QStringLiteral("Student"));
    g_room->resize(
        command.value(QLatin1String("width")).toInt(1028), command.value(QLatin1String("height")).toInt(652));
    auto* layout = new QVBoxLayout(g_room.get());
    // Without margins the page fills the window, so a grabbed picture shows it at the requested
    // size.
    layout->setContentsMargins(0, 0, 0, 0);
    g_page = new StudentClassWidget(g_room.get());
    layout->addWidget(g_page);
    g_page->init();
    g_page->setClassIdList({arg(command, "classId")});
    g_room->show();
    QObject::connect(g_page->getWhiteBoard(), &WidgetWhiteBoard::returnPageNum, [](int page, int total) {
        report(QStringLiteral("board.page"), {page, total});
    });

    // The lesson's details come straight from the command instead of a request. The same document
    // serves as main and back address, and the class id matches the one given to the member list
    // and the page.
    ClassInfoEntity info;
    info.class_id = arg(command, "classId");
    info.class_type = QStringLiteral("1");
    info.agorainfo.sig_key = arg(command, "sigKey");
    info.agorainfo.media_key = QStringLiteral("media");
    info.material.mid = arg(command, "mid");
    info.material.mainurl = arg(command, "pdf");
    info.material.backurl = arg(command, "pdf");
    g_page->StartClass(nullptr, info, false);
    // Says only that StartClass has returned; the joins report themselves through the signals
    // connected above.
    report(QStringLiteral("started"));
}

// {id, the board's page (0-based, -1 before a document), drawings on it, own microphone muted}.
void dump(const QJsonObject& command)
{
    // Sent back unchanged, so the test can match this state to its request.
    const int id = command.value(QLatin1String("id")).toInt();
    WidgetWhiteBoard* board = g_page ? g_page->getWhiteBoard() : nullptr;
    int drawings = 0;
    int page = -1;
    // With no pages loaded, or before start, page stays -1 and drawings 0. Otherwise only units on
    // the current page count: with units on pages 0, 0 and 1 and page 1 open, the result is 1.
    if (board && board->pageCount() > 0) {
        page = board->currentPage();
        for (const QJsonValue& unit : BoardDriver::describeUnits(board)) {
            if (unit.toObject().value(QLatin1String("page")).toInt() == page)
                ++drawings;
        }
    }
    report(QStringLiteral("state"), {id, page, drawings, RtcEngine::instance()->isLocalAudioMuted()});
}

void run(const QJsonObject& command)
{
    const QString name = arg(command, "cmd");
    if (name == QLatin1String("start")) {
        start(command);
    } else if (name == QLatin1String("dump")) {
        dump(command);
    } else if (name == QLatin1String("grab")) {
        // Before start the check of g_room stops the expression and the answer is false, as it is
        // when the picture can't be saved.
        report(QStringLiteral("grabbed"), {g_room && g_room->grab().save(arg(command, "path"))});
    } else if (name == QLatin1String("quit")) {
        QCoreApplication::quit();
    } else {
        report(QStringLiteral("error"), {QStringLiteral("unknown command"), name});
    }
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Commands arrive through the event loop and so run on the main thread, where widgets must be
    // used.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        // One read may bring part of a line or several lines. The loop below runs the complete
        // ones and leaves the rest in pending for the next read.
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (count <= 0) {
            // A closed input stays readable, so the notifier would keep firing until the loop ends
            // if it were left on.
            input.setEnabled(false);
            QCoreApplication::quit(); // the test closed our input: end
            return;
        }
        pending.append(buffer, int(count));
        int end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            // Taken out before the command runs: should that command spin an event loop of its
            // own, a new activation won't run the same line again.
            pending.remove(0, end + 1);
            const QJsonDocument document = QJsonDocument::fromJson(line);
            // Empty lines and text that isn't a JSON object are skipped without an answer.
            if (document.isObject())
                run(document.object());
        }
    });
    report(QStringLiteral("ready"));
    const int code = app.exec();
    // The page is shut down first, then its window is destroyed, and the engine and MQTT follow.
    // The window must go here because g_room is global and would otherwise outlive the
    // QApplication, which Qt widgets can't do.
    if (g_page)
        g_page->destoryMode();
    g_room.reset();
    if (RtcEngine* engine = ZoStrovaMgr::instance()->engine())
        engine->release();
    Singleton<MqttImSdk>::instance()->destory();
    return code;
}
