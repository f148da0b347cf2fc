/*
 * Keeps a child process and talks with it in lines of JSON. startReady() takes the process over
 * and waits for its "ready" event, send() writes commands, and readEvents() moves what the child
 * has written into m_events, from which waitFor() and events() answer. The methods that end the
 * child read its last output before they drop the process, so its events and errors can still be
 * asked for afterwards.
 */
#include "support/helperprocess.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

HelperProcess::HelperProcess(int usualWaitMs, Waiting waiting)
    : m_usualWaitMs(usualWaitMs)
    , m_waiting(waiting)
{
}

HelperProcess::~HelperProcess()
{
    stop();
}

QJsonObject HelperProcess::command(
    const QString& name, std::initializer_list<QPair<QString, QJsonValue>> fields)
{
    QJsonObject object;
    object.insert(QStringLiteral("cmd"), name);
    for (const auto& field : fields)
        object.insert(field.first, field.second);
    return object;
}

bool HelperProcess::startReady(std::unique_ptr<QProcess> process)
{
    m_process = std::move(process);
    m_process->start();
    if (!m_process->waitForStarted(10000))
        return false;
    return !waitFor(QStringLiteral("ready"), 20000).name.isEmpty();
}

void HelperProcess::send(const QJsonObject& command)
{
    if (!m_process)
        return;
    m_process->write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    m_process->waitForBytesWritten(1000);
}

void HelperProcess::readEvents()
{
    if (!m_process)
        return;
    m_pending.append(m_process->readAllStandardOutput());
    m_stderr += QString::fromUtf8(m_process->readAllStandardError());
    // A read may stop in the middle of a line; the rest stays in m_pending until its newline
    // comes. Lines that are not a JSON object are passed over.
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

HelperProcess::Event HelperProcess::waitFor(const QString& name, int timeoutMs, const Match& match)
{
    QDeadlineTimer deadline(timeoutMs < 0 ? m_usualWaitMs : timeoutMs);
    for (;;) {
        readEvents();
        // The search begins at the oldest event kept, so a second wait for the same name returns
        // the first one again unless match tells them apart.
        for (const Event& event : qAsConst(m_events)) {
            if (event.name == name && (!match || match(event)))
                return event;
        }
        // Checked after the search: a timeout of 0 still looks once, and the last lines of a child
        // that ended during the previous turn are searched before the wait gives up.
        if (deadline.hasExpired() || !m_process || m_process->state() != QProcess::Running)
            return Event();
        if (m_waiting == Waiting::EventLoop)
            QTest::qWait(10);
        else
            m_process->waitForReadyRead(50);
    }
}

QVector<HelperProcess::Event> HelperProcess::events(const QString& name)
{
    readEvents();
    QVector<Event> found;
    for (const Event& event : qAsConst(m_events)) {
        if (event.name == name)
            found.append(event);
    }
    return found;
}

void HelperProcess::stop()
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

void HelperProcess::kill()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(5000);
    readEvents();
    m_process.reset();
}

qint64 HelperProcess::terminate(int timeoutMs, int* exitCode)
{
    if (!m_process || m_process->state() != QProcess::Running)
        return -1;
    QElapsedTimer clock;
    clock.start();
    m_process->terminate();
    const bool ended = m_process->waitForFinished(timeoutMs);
    const qint64 took = clock.elapsed();
    if (!ended) {
        kill();
        return -1;
    }
    if (exitCode)
        *exitCode = m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
    readEvents();
    m_process.reset();
    return took;
}

int HelperProcess::waitForExit(int timeoutMs)
{
    if (!m_process)
        return -1;
    // waitForFinished() also returns false for a process that had already ended, so the state is
    // what tells a time-out from an earlier end.
    if (!m_process->waitForFinished(timeoutMs) && m_process->state() == QProcess::Running) {
        kill();
        return -1;
    }
    const int code = m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
    readEvents();
    m_process.reset();
    return code;
}

qint64 HelperProcess::pid() const
{
    return m_process ? m_process->processId() : 0;
}

QString HelperProcess::errors()
{
    readEvents();
    return m_stderr;
}
