// Another member's chat panel for the chat tests: a real panel on the same signalling, MQTT,
// message-layer and API code as the client, driven by JSON command lines on stdin, reporting as
// JSON event lines on stdout ({"event": name, "args": [...]}), like the imclient helper. The broker
// and the operator API come from the environment, as for the client; "signIn" gives it a session
// of its own there.

#include "biz/im/mqtt/mqttimsdk.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "support/chatrows.h"
#include "support/linepeer.h"
#include "support/standinclient.h"
#include "support/testlesson.h"
#include "support/transportcommands.h"
#include "utility/userlist.h"
#include "widget/widgetmessage.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTextEdit>

namespace {
using LineProtocol::arg;
using LineProtocol::report;

WidgetMessage* g_panel = nullptr;

// members: [{uid, type, nickname, pic}]
void setMembers(const QJsonObject& command)
{
    const QString uid = arg(command, "uid");
    StudentLoginDataEntity login;
    login.id = uid;
    Singleton<StudentCurrentUser>::instance()->setLoginData(login);
    UserList* members = UserList::instance();
    members->clear();
    members->setClassId(arg(command, "classId"));
    const QJsonArray list = command.value(QLatin1String("members")).toArray();
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject member = list.at(i).toObject();
        UserInfo info;
        info.uid = member.value(QLatin1String("uid")).toString();
        info.nickname = member.value(QLatin1String("nickname")).toString();
        info.pic = member.value(QLatin1String("pic")).toString();
        info.userType = member.value(QLatin1String("type")).toInt();
        members->addUserInfo(info);
        if (info.userType == 2)
            members->setTeacherIdx(i);
        if (info.uid == uid)
            members->setCurUserIdx(i);
    }
}

void run(const QJsonObject& command)
{
    const QString name = arg(command, "cmd");
    SendAndReceiveMsg* layer = Singleton<SendAndReceiveMsg>::instance();
    if (TransportCommands::run(command))
        return;
    if (name == QLatin1String("user")) {
        setMembers(command);
    } else if (name == QLatin1String("signIn")) {
        // The peer's own session at the operator API (username, password, teacher), as its client
        // holds one after the login window.
        StandInApi::Account account;
        account.username = arg(command, "username");
        account.password = arg(command, "password");
        account.teacher = command.value(QLatin1String("teacher")).toBool();
        QString error;
        if (StandInClient::signIn(account, &error))
            report(QStringLiteral("signedIn"));
        else
            report(QStringLiteral("error"), {QStringLiteral("sign-in"), error});
    } else if (name == QLatin1String("panel")) {
        delete g_panel;
        g_panel = new WidgetMessage;
        g_panel->resize(280, 600);
        g_panel->show();
        g_panel->setLesson(testLesson(UserList::instance()->getCurUser().uid, false));
        report(QStringLiteral("panel.ready"));
    } else if (name == QLatin1String("msg.text")) {
        // A message as any client of the protocol could send it, past the panel.
        TextMessage text;
        text.nickname = arg(command, "nickname");
        text.classid = UserList::instance()->getClassId();
        text.content = arg(command, "content");
        layer->sendMsg(text, IMMsgType::Text, UserList::instance()->getCurUser().uid);
        report(QStringLiteral("msg.sent"));
    } else if (name == QLatin1String("msg.image")) {
        ImageMessage image;
        image.nickname = arg(command, "nickname");
        image.classid = UserList::instance()->getClassId();
        image.url = arg(command, "url");
        layer->sendMsg(image, IMMsgType::Picture, UserList::instance()->getCurUser().uid);
        report(QStringLiteral("msg.sent"));
    } else if (!g_panel) {
        report(QStringLiteral("error"), {QStringLiteral("no panel"), name});
    } else if (name == QLatin1String("type")) {
        // Typed and sent with Enter, as a user does.
        g_panel->textEdit()->setPlainText(arg(command, "text"));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(g_panel->textEdit(), &press);
        report(QStringLiteral("typed"));
    } else if (name == QLatin1String("picture")) {
        g_panel->slot_SendImage(arg(command, "path"));
        report(QStringLiteral("picture.chosen"));
    } else if (name == QLatin1String("rows")) {
        report(QStringLiteral("rows"),
            {command.value(QLatin1String("id")).toInt(), ChatRows::describe(g_panel)});
    } else {
        report(QStringLiteral("error"), {QStringLiteral("unknown command"), name});
    }
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TransportCommands::reportEntries();
    LinePeer commands(run);
    report(QStringLiteral("ready"));
    const int code = app.exec();
    delete g_panel;
    Singleton<MqttImSdk>::instance()->destory();
    return code;
}
