/*
 * Takes a helper process through the sign-in steps of a classroom client. A step sends its
 * commands and waits for the event that tells its success; setUser() only sends. The accounts used
 * here are the ones admit() registers at the broker.
 */
#include "support/impeer.h"

#include "support/mosquittobroker.h"
#include "support/testsupport.h"

#include <QProcess>

ImPeer::ImPeer(const QString& helper)
    : HelperProcess(10000, Waiting::EventLoop)
    , m_helper(helper)
{
}

void ImPeer::admit(MosquittoBroker& broker, const QString& uid)
{
    // One uid needs two accounts: for uid 7, signalling signs in as "7" and MQTT as
    // "username_student_7".
    broker.addUser(uid, QLatin1String(kSignallingKey));
    // The helper runs as the student program.
    broker.addUser(QStringLiteral("username_student_") + uid, QLatin1String(kMqttPassword));
}

bool ImPeer::start()
{
    return start(QProcessEnvironment::systemEnvironment());
}

bool ImPeer::start(const QProcessEnvironment& environment)
{
    // The process is set up completely before startReady(), which takes it over and starts it at
    // once.
    auto process = std::make_unique<QProcess>();
    process->setProgram(TestSupport::helperPath(m_helper));
    process->setProcessEnvironment(environment);
    return startReady(std::move(process));
}

void ImPeer::setUser(const QString& uid, const QString& classId, const QJsonArray& members)
{
    send(command(QStringLiteral("user"), {{"uid", uid}, {"classId", classId}, {"members", members}}));
}

bool ImPeer::enterSignalling(const QString& account, const QString& channel)
{
    send(command(QStringLiteral("sig.init")));
    send(command(QStringLiteral("sig.login"), {{"uid", account}, {"token", kSignallingKey}}));
    // Only the success event is waited for, so a refused login shows as false after the usual
    // wait, or sooner if the helper ends.
    if (waitFor(QStringLiteral("sig.loginSuccess")).name.isEmpty())
        return false;
    if (channel.isEmpty())
        return true;
    send(command(QStringLiteral("sig.join"), {{"channel", channel}}));
    return !waitFor(QStringLiteral("sig.channelJoined")).name.isEmpty();
}

bool ImPeer::enterMqttLesson(const QString& uid, const QString& classId)
{
    send(command(QStringLiteral("mqtt.init"), {{"uid", uid}}));
    send(command(
        QStringLiteral("mqtt.login"), {{"classId", classId}, {"uid", uid}, {"password", kMqttPassword}}));
    if (waitFor(QStringLiteral("mqtt.loginSuccess")).name.isEmpty())
        return false;
    send(command(QStringLiteral("mqtt.join"), {{"classId", classId}, {"uid", uid}}));
    // One success per subscription: the own peer topic and the class topic.
    return !waitFor(QStringLiteral("mqtt.joinChannelSuccess"), 10000, [this](const Event&) {
        return events(QStringLiteral("mqtt.joinChannelSuccess")).size() == 2;
    }).name.isEmpty();
}

bool ImPeer::enterLesson(const QString& uid, const QString& classId)
{
    // MQTT is not tried when signalling failed.
    return enterSignalling(uid, classId) && enterMqttLesson(uid, classId);
}
