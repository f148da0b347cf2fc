// Another member's whiteboard for the whiteboard tests and benchmarks: a real board on the same
// signalling, MQTT and message-layer code as the client, driven by JSON command lines on stdin,
// reporting as JSON event lines on stdout ({"event": name, "args": [...]}), like the imclient helper.
// The broker comes from the environment, as for the client. It ends on SIGTERM as the client does
// (AppTermination, with its watchdog), and measures how long its event loop stalls (StallProbe).

#include "biz/im/mqtt/mqttimsdk.h"
#include "mgr/logmgr.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "session/lessoncontext.h"
#include "support/boarddriver.h"
#include "support/linepeer.h"
#include "support/memberlistbuilder.h"
#include "support/stallprobe.h"
#include "support/transportcommands.h"
#include "utility/userlist.h"
#include "widget/apptermination.h"
#include "widget/widgetwhiteboard.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QProgressBar>
#include <QThread>
#include <memory>

namespace {
using LineProtocol::arg;
using LineProtocol::report;

// A board that says when a paint shows a different number of drawings on its page, and when.
class ReportingBoard : public WidgetWhiteBoard
{
public:
    using WidgetWhiteBoard::WidgetWhiteBoard;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        WidgetWhiteBoard::paintEvent(event);
        const int count = drawings().unitCount(currentPage());
        if (count != m_reported) {
            m_reported = count;
            report(QStringLiteral("painted"),
                {count, currentPage(), QString::number(BoardDriver::monotonicNs())});
        }
    }

private:
    int m_reported = 0;
};

ReportingBoard* g_board = nullptr;
LessonPtr g_lesson;
StallProbe* g_stalls = nullptr;

// The lesson as the member list has it now, handed to the board (the old one goes after).
void enterLesson()
{
    if (!g_board)
        return;
    UserList* members = UserList::instance();
    LessonPtr lesson = BoardDriver::enterLesson(g_board, members, members->getClassId());
    g_lesson = std::move(lesson);
}

QPoint pointOf(const QJsonValue& value)
{
    const QJsonArray pair = value.toArray();
    return QPoint(pair.at(0).toInt(), pair.at(1).toInt());
}

void setMembers(const QJsonObject& command)
{
    const QString uid = arg(command, "uid");
    StudentLoginDataEntity login;
    login.id = uid;
    Singleton<StudentCurrentUser>::instance()->setLoginData(login);
    MemberListBuilder::fromJson(
        arg(command, "classId"), uid, command.value(QLatin1String("members")).toArray())
        .fill();
}

void dump(const QJsonObject& command)
{
    const int id = command.value(QLatin1String("id")).toInt();
    if (!g_board) {
        report(QStringLiteral("units"), {id, QJsonArray(), -1});
        return;
    }
    report(QStringLiteral("units"), {id, BoardDriver::describeUnits(g_board), g_board->currentPage()});
}

void run(const QJsonObject& command)
{
    const QString name = arg(command, "cmd");
    const int id = command.value(QLatin1String("id")).toInt();
    if (TransportCommands::run(command))
        return;
    if (name == QLatin1String("stall.reset")) {
        g_stalls->start();
        report(QStringLiteral("stall.reset"), {id});
    } else if (name == QLatin1String("stall")) {
        // The longest stall of the event loop since stall.reset, in milliseconds.
        report(QStringLiteral("stall"), {id, g_stalls->longest()});
    } else if (name == QLatin1String("log.files")) {
        // The log in the log folder's files, as the client keeps it (else it goes to stderr).
        LogMgr::instance()->init();
        report(QStringLiteral("log.files"), {id, LogMgr::instance()->rotateLogFiles()});
    } else if (name == QLatin1String("hang")) {
        // The GUI thread stuck for "ms" milliseconds, as in a long paint.
        report(QStringLiteral("hanging"), {id});
        QThread::msleep(static_cast<unsigned long>(command.value(QLatin1String("ms")).toInt()));
    } else if (name == QLatin1String("user")) {
        setMembers(command);
        enterLesson();
    } else if (name == QLatin1String("board")) {
        delete g_board;
        g_board = new ReportingBoard;
        QObject::connect(g_board, &WidgetWhiteBoard::returnPageNum, [](int page, int total) {
            report(QStringLiteral("board.page"), {page, total});
        });
        g_board->resize(command.value(QLatin1String("width")).toInt(800),
            command.value(QLatin1String("height")).toInt(600));
        g_board->show();
        enterLesson();
        report(QStringLiteral("board.opened"), {g_board->openPdfFile(arg(command, "pdf"))});
    } else if (!g_board) {
        report(QStringLiteral("error"), {QStringLiteral("no board"), name});
    } else if (name == QLatin1String("pen")) {
        if (!g_board->isPenMode())
            g_board->on_btnPen_clicked();
    } else if (name == QLatin1String("stroke")) {
        QVector<QPoint> points;
        const QJsonArray list = command.value(QLatin1String("points")).toArray();
        for (const QJsonValue& value : list)
            points.append(BoardDriver::onPage(g_board, pointOf(value)));
        if (!g_board->isPenMode())
            g_board->on_btnPen_clicked();
        const qint64 released = BoardDriver::drawStroke(g_board, points);
        report(QStringLiteral("stroke.done"), {QString::number(released)});
    } else if (name == QLatin1String("text")) {
        if (!g_board->isTextMode())
            g_board->on_btnText_clicked();
        BoardDriver::typeText(g_board,
            BoardDriver::onPage(g_board, pointOf(command.value(QLatin1String("at")))), arg(command, "text"),
            BoardDriver::onPage(g_board, pointOf(command.value(QLatin1String("commit")))));
        report(QStringLiteral("text.done"));
    } else if (name == QLatin1String("undo")) {
        g_board->on_btnUndo_clicked();
        report(QStringLiteral("undo.done"));
    } else if (name == QLatin1String("erase")) {
        g_board->on_btnErase_clicked();
        report(QStringLiteral("erase.done"));
    } else if (name == QLatin1String("turn")) {
        const int page = command.value(QLatin1String("page")).toInt();
        g_board->gotoPage(page - 1);
        g_board->sendTurnToPage(page);
        report(QStringLiteral("turn.done"));
    } else if (name == QLatin1String("count")) {
        // The drawings the board keeps on the (0-based) page.
        report(QStringLiteral("count"),
            {id, g_board->drawings().unitCount(command.value(QLatin1String("page")).toInt())});
    } else if (name == QLatin1String("dump")) {
        dump(command);
    } else if (name == QLatin1String("countdown")) {
        // The countdown as this board shows it: {id, bar shown, value, maximum, text, ticking}.
        const auto* bar = g_board->findChild<QProgressBar*>(QStringLiteral("progressBar"));
        report(QStringLiteral("countdown"),
            {command.value(QLatin1String("id")).toInt(), bar && !bar->isHidden(), bar ? bar->value() : -1,
                bar ? bar->maximum() : -1, bar ? bar->text() : QString(), g_board->isCountDownTicking()});
    } else if (name == QLatin1String("grab")) {
        report(QStringLiteral("grabbed"), {g_board->grab().save(arg(command, "path"))});
    } else {
        report(QStringLiteral("error"), {QStringLiteral("unknown command"), name});
    }
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    AppTermination onTermination;
    const auto termination = AppTermination::catchSignals(&onTermination);
    StallProbe stalls;
    g_stalls = &stalls;
    TransportCommands::reportEntries();
    LinePeer commands(run);
    report(QStringLiteral("ready"));
    const int code = app.exec();
    delete g_board;
    Singleton<MqttImSdk>::instance()->destory();
    return code;
}
