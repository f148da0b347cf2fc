#include "support/impeer.h"

#include "support/mosquittobroker.h"
#include "support/testsupport.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QtTest>

ImPeer::ImPeer(const QString& helper)
    : m_helper(helper)
{
}

void ImPeer::admit(MosquittoBroker& broker, const QString& uid)
{
    broker.addUser(uid, QLatin1String(kSignallingKey));
    // The helper runs as the student program.
    broker.addUser(QStringLiteral("username_student_") + uid, QLatin1String(kMqttPassword));
}

ImPeer::~ImPeer()
{
    stop();
}

bool ImPeer::start()
{
    return start(QProcessEnvironment::systemEnvironment());
}

bool ImPeer::start(const QProcessEnvironment& environment)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(TestSupport::helperPath(m_helper));
    m_process->setProcessEnvironment(environment);
    m_process->start();
    if (!m_process->waitForStarted(10000))
        return false;
    return !waitFor(QStringLiteral("ready"), 20000).name.isEmpty();
}

QJsonObject ImPeer::command(const QString& name, std::initializer_list<QPair<QString, QJsonValue>> fields)
{
    QJsonObject object;
    object.insert(QStringLiteral("cmd"), name);
    for (const auto& field : fields)
        object.insert(field.first, field.second);
    return object;
}

void ImPeer::setUser(const QString& uid, const QString& classId)
{
    send(command(QStringLiteral("user"), {{"uid", uid}, {"classId", classId}}));
}

bool ImPeer::enterSignalling(const QString& account, const QString& channel)
{
    send(command(QStringLiteral("sig.init")));
    send(command(QStringLiteral("sig.login"), {{"uid", account}, {"token", kSignallingKey}}));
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

void ImPeer::send(const QJsonObject& command)
{
    if (!m_process)
        return;
    m_process->write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    m_process->waitForBytesWritten(1000);
}

void ImPeer::readEvents()
{
    if (!m_process)
        return;
    m_pending.append(m_process->readAllStandardOutput());
    m_stderr += QString::fromUtf8(m_process->readAllStandardError());
    int end = 0;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QJsonDocument document = QJsonDocument::fromJson(m_pending.left(end));
        m_pending.remove(0, end + 1);
        if (!document.isObject())
            continue;
        const QJsonObject object = document.object();
        m_events.append(Event {
            object.value(QLatin1String("event")).toString(), object.value(QLatin1String("args")).toArray()});
    }
}

ImPeer::Event ImPeer::waitFor(const QString& name, int timeoutMs, const Match& match)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        readEvents();
        for (const Event& event : qAsConst(m_events)) {
            if (event.name == name && (!match || match(event)))
                return event;
        }
        if (deadline.hasExpired() || !m_process || m_process->state() != QProcess::Running)
            return Event();
        // Keep this process's own event loop turning: the test's clients live here too.
        QTest::qWait(10);
    }
}

QVector<ImPeer::Event> ImPeer::events(const QString& name)
{
    readEvents();
    QVector<Event> found;
    for (const Event& event : qAsConst(m_events)) {
        if (event.name == name)
            found.append(event);
    }
    return found;
}

void ImPeer::stop()
{
    if (!m_process)
        return;
    if (m_process->state() == QProcess::Running) {
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    readEvents();
    m_process.reset();
}

void ImPeer::kill()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(5000);
    readEvents();
    m_process.reset();
}

QString ImPeer::errors() const
{
    return m_stderr;
}

qint64 ImPeer::pid() const
{
    return m_process ? m_process->processId() : 0;
}
