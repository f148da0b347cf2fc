// A second classroom client for the transport tests: the same signalling, MQTT and message-layer
// code as the client, driven by JSON command lines on stdin, reporting every signal as a JSON event
// line on stdout ({"event": name, "args": [...]}). The broker and application id come from the
// environment, as for the client.

#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "support/lessonconnections.h"
#include "support/linepeer.h"
#include "support/memberlistbuilder.h"
#include "support/signedinstudent.h"
#include "support/transportcommands.h"
#include "utility/userlist.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <cstdlib>
#include <memory>

namespace {
using LineProtocol::arg;
using LineProtocol::report;

// Every signal of the transports and the message layer, beyond the successes of entering.
void connectReports()
{
    TransportCommands::reportEntries();
    // The connects in this function name no receiver object, so each lambda is called directly in
    // the thread that emits the signal, and it stays connected as long as the singleton lives. The
    // lambdas capture nothing, so no lifetime has to be kept in step with them.
    AgoraIMSdk* agora = Singleton<AgoraIMSdk>::instance();
    QObject::connect(agora, &AgoraIMSdk::signal_onLoginFailed,
        [](int code) { report(QStringLiteral("sig.loginFailed"), {code}); });
    QObject::connect(agora, &AgoraIMSdk::signal_onKicked, [] { report(QStringLiteral("sig.kicked")); });
    QObject::connect(
        agora, &AgoraIMSdk::signal_onNormalLogut, [] { report(QStringLiteral("sig.normalLogout")); });
    QObject::connect(agora, &AgoraIMSdk::signal_onChannelUserJoined,
        [](const QString& uid) { report(QStringLiteral("sig.userJoined"), {uid}); });
    QObject::connect(agora, &AgoraIMSdk::signal_onChannelUserLeaved,
        [](const QString& uid) { report(QStringLiteral("sig.userLeft"), {uid}); });
    QObject::connect(agora, &AgoraIMSdk::signal_onMessageSendSuccess,
        [](const QString& id) { report(QStringLiteral("sig.sendSuccess"), {id}); });
    // The arguments are channel, sender uid and text, in that order. The peer message below has no
    // channel, so its text is the second argument, not the third; a test reading args by position
    // must tell the two events apart.
    QObject::connect(agora, &AgoraIMSdk::signal_onMessageChannelReceive,
        [](const QString& channel, const QString& uid, const QString& msg) {
            report(QStringLiteral("sig.channelMessage"), {channel, uid, msg});
        });
    QObject::connect(
        agora, &AgoraIMSdk::signal_onMessagePeerReceive, [](const QString& peer, const QString& msg) {
            report(QStringLiteral("sig.peerMessage"), {peer, msg});
        });

    MqttImSdk* mqtt = Singleton<MqttImSdk>::instance();
    QObject::connect(mqtt, &MqttImSdk::signal_loginFailure, [](int code, const QString& msg) {
        report(QStringLiteral("mqtt.loginFailure"), {code, msg});
    });
    QObject::connect(mqtt, &MqttImSdk::signal_logoutSuccess,
        [](const QString& uid) { report(QStringLiteral("mqtt.logoutSuccess"), {uid}); });
    QObject::connect(mqtt, &MqttImSdk::signal_channelUserJoined,
        [](const QString& uid) { report(QStringLiteral("mqtt.userJoined"), {uid}); });
    QObject::connect(mqtt, &MqttImSdk::signal_channelUserLeaved,
        [](const QString& uid) { report(QStringLiteral("mqtt.userLeft"), {uid}); });
    // Passes on the text as the transport delivered it, without parsing. The parsed form is
    // reported apart, by the msg.* events of the message layer.
    QObject::connect(mqtt, &MqttImSdk::signal_messageArrived, [](const ReceivedEnvelope& envelope) {
        report(QStringLiteral("mqtt.messageArrived"), {envelope.text});
    });

    // The msg.* events put the uid from the message info first and chosen payload fields after it.
    // Fields left out here, such as the type of an encourage message, can't be checked by a test
    // until they are added to the list.
    SendAndReceiveMsg* layer = Singleton<SendAndReceiveMsg>::instance();
    QObject::connect(
        layer, &SendAndReceiveMsg::signal_receiveTextMsg, [](const ImMsgInfo& info, const TextMessage& data) {
            report(QStringLiteral("msg.text"), {info.uid, data.content});
        });
    QObject::connect(layer, &SendAndReceiveMsg::signal_receiveDrawMsg,
        [](const ImMsgInfo& info, const DrawUnitData& data) {
            report(QStringLiteral("msg.draw"), {info.uid, data.objectdetail});
        });
    QObject::connect(layer, &SendAndReceiveMsg::signal_receiveWBTextMsg,
        [](const ImMsgInfo& info, const WBTextData& data) {
            report(QStringLiteral("msg.wbtext"), {info.uid, data.text, data.page});
        });
    QObject::connect(layer, &SendAndReceiveMsg::signal_receiveErasureMsg,
        [](const ImMsgInfo& info, const ErasureData& data) {
            report(QStringLiteral("msg.erasure"), {info.uid, data.toPage});
        });
    // Two uids are reported: info.uid comes with the message, data.uid is the member the payload
    // names. They can differ, so their order in args matters.
    QObject::connect(layer, &SendAndReceiveMsg::signal_receiveFunctionControl,
        [](const ImMsgInfo& info, const FunctionControl& data) {
            report(QStringLiteral("msg.functionControl"), {info.uid, data.uid, data.type, data.enabled});
        });
    QObject::connect(layer, &SendAndReceiveMsg::signal_receiveTurnToPageMsg,
        [](const ImMsgInfo& info, const TurnToPageData& data) {
            report(
                QStringLiteral("msg.page"), {info.uid, data.classid, data.mtlid, data.prePage, data.toPage});
        });
    QObject::connect(layer, &SendAndReceiveMsg::signal_receiveSharingDesktopMsg,
        [](const ImMsgInfo& info, const SharingDesktop& data) {
            report(QStringLiteral("msg.sharingDesktop"), {info.uid, data.classid, data.status});
        });
    QObject::connect(layer, &SendAndReceiveMsg::signal_receiveHighlightPerson,
        [](const ImMsgInfo& info, const HighlightPerson& data) {
            report(QStringLiteral("msg.highlight"), {info.uid, data.uid, data.highlight});
        });
    QObject::connect(layer, &SendAndReceiveMsg::signal_receiveSwitchClass,
        [](const ImMsgInfo& info, const SwitchClass& data) {
            report(QStringLiteral("msg.switchClass"), {info.uid, data.classid});
        });
    QObject::connect(layer, &SendAndReceiveMsg::signal_receiveEncourageMsg,
        [](const ImMsgInfo& info, const EncourageMessage& data) {
            report(QStringLiteral("msg.encourage"), {info.uid, data.uid, data.classid, data.name});
        });
}

// The lesson's connections as the class page runs them (relogins included), after "class.enter".
std::unique_ptr<LessonConnections> g_lesson;

// Runs one command line. TransportCommands gets it first, and a command it accepts ends there, so
// a name it handles can't be given another meaning in the chain below. Sends answer at once with a
// "reply" event holding the command name and the call's return value; leaving, logging out and
// entering write no reply here, and their outcome shows through the signals connected in
// connectReports.
void run(const QJsonObject& command)
{
    const QString name = arg(command, "cmd");
    AgoraIMSdk* agora = Singleton<AgoraIMSdk>::instance();
    MqttImSdk* mqtt = Singleton<MqttImSdk>::instance();
    SendAndReceiveMsg* layer = Singleton<SendAndReceiveMsg>::instance();
    if (TransportCommands::run(command))
        return;
    if (name == QLatin1String("user")) {
        // With "members", the lesson's member list too (only members' joins are answered).
        const QJsonArray members = command.value(QLatin1String("members")).toArray();
        // A missing "members" reads as an empty array, so the member list is then left as it was
        // and just the sign-in below is done.
        if (!members.isEmpty())
            MemberListBuilder::fromJson(arg(command, "classId"), arg(command, "uid"), members).fill();
        SignedInStudent::signIn(arg(command, "uid"), arg(command, "classId"));
    } else if (name == QLatin1String("sig.leave")) {
        agora->leaveChannel();
    } else if (name == QLatin1String("sig.logout")) {
        agora->logout();
    } else if (name == QLatin1String("sig.send")) {
        // The return value of the call itself, not proof of delivery: a successful send is
        // announced separately by sig.sendSuccess.
        report(QStringLiteral("reply"), {name, agora->sendChannelMsg(arg(command, "text"))});
    } else if (name == QLatin1String("sig.peer")) {
        report(
            QStringLiteral("reply"), {name, agora->sendPeerMsg(arg(command, "peer"), arg(command, "text"))});
    } else if (name == QLatin1String("mqtt.leave")) {
        mqtt->leaveChannel();
    } else if (name == QLatin1String("mqtt.logout")) {
        mqtt->logout();
    } else if (name == QLatin1String("mqtt.send")) {
        report(QStringLiteral("reply"), {name, mqtt->sendMsg(arg(command, "text"))});
    } else if (name == QLatin1String("msg.text")) {
        TextMessage text;
        // Read from the member list at the moment of sending; a "classId" in this command is
        // ignored.
        text.classid = UserList::instance()->getClassId();
        text.content = arg(command, "content");
        // The sender comes from the command, not from the signed-in student, so a test can send
        // under another member's uid.
        report(
            QStringLiteral("reply"), {name, layer->sendMsg(text, IMMsgType::Text, arg(command, "sender"))});
    } else if (name == QLatin1String("msg.functionControl")) {
        // With {"dst": "7"} the order names 7 and goes to 7; with {"uid": "5", "dst": "7"} it
        // names 5 but goes to 7. Presence decides, not content: an empty "uid" is kept and does
        // not fall back to "dst".
        FunctionControl control;
        control.classid = UserList::instance()->getClassId();
        control.type = command.value(QLatin1String("type")).toInt();
        // The member the order names; the member it goes to unless given apart.
        control.uid = command.contains(QLatin1String("uid")) ? arg(command, "uid") : arg(command, "dst");
        // Must be a JSON number: 1 gives 1, while true is not a number and gives 0, as does a
        // missing value.
        control.enabled = command.value(QLatin1String("enabled")).toInt();
        report(QStringLiteral("reply"),
            {name,
                layer->sendMsg(
                    control, IMMsgType::FunctionControl, arg(command, "sender"), arg(command, "dst"))});
    } else if (name == QLatin1String("msg.encourage")) {
        EncourageMessage praise;
        praise.classid = UserList::instance()->getClassId();
        praise.type = 1;
        praise.uid = arg(command, "uid");
        praise.name = arg(command, "name");
        report(QStringLiteral("reply"),
            {name, layer->sendMsg(praise, IMMsgType::Encourage, arg(command, "sender"))});
    } else if (name == QLatin1String("class.enter")) {
        // Both services, with the client's own relogins: init, login and join as the page does.
        agora->init();
        // The singleton outlives a lesson, so destory comes before init to let class.enter be
        // repeated, also with another uid.
        mqtt->destory();
        mqtt->init(arg(command, "uid"));
        // On a repeated class.enter the new object is built before the assignment destroys the
        // previous one, and the old one is gone before enter() runs.
        g_lesson = std::make_unique<LessonConnections>(arg(command, "password"));
        g_lesson->enter(arg(command, "classId"), arg(command, "uid"), arg(command, "key"));
    } else if (name == QLatin1String("class.leave")) {
        // Does nothing before the first class.enter. The object is kept after leaving, until the
        // next class.enter or the end of main.
        if (g_lesson)
            g_lesson->leave();
    } else if (name == QLatin1String("quit")) {
        // Makes app.exec() return, so the cleanup at the end of main runs, unlike with "exit"
        // below, which never returns to main.
        QCoreApplication::quit();
    } else if (name == QLatin1String("exit")) {
        // Ends as a program whose main returned: only the exit handlers clean up (the singletons
        // with whatever they still have on its way).
        std::exit(0);
    } else {
        // Reached when neither TransportCommands nor the chain above knows the name; the process
        // carries on with the next command.
        report(QStringLiteral("error"), {QStringLiteral("unknown command"), name});
    }
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Connected before the command reader exists, so signals raised by the very first command are
    // already reported.
    connectReports();
    LinePeer commands(run);
    // Tells the test that the signals are connected and the reader is set up, so it can start
    // sending commands.
    report(QStringLiteral("ready"));
    const int code = app.exec();
    // Released here, while the application object and the MQTT client still exist. As a global it
    // would otherwise be destroyed after main has returned, when app is already gone.
    g_lesson.reset();
    Singleton<MqttImSdk>::instance()->destory();
    return code;
}
