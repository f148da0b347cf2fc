/*
 * Reads commands from standard input through a socket notifier, hands each complete line that
 * holds a JSON object to the handler, and writes events as JSON lines to standard output. Input
 * and handler share the thread of the event loop.
 */
#include "support/linepeer.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

namespace LineProtocol {
void report(const QString& event, const QJsonArray& args)
{
    QJsonObject line;
    line.insert(QStringLiteral("event"), event);
    line.insert(QStringLiteral("args"), args);
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
    // Standard output is fully buffered on a pipe, so without the flush the reader could wait for
    // an event already written.
    std::fflush(stdout);
}

QString arg(const QJsonObject& command, const char* key)
{
    return command.value(QLatin1String(key)).toString();
}
} // namespace LineProtocol

LinePeer::LinePeer(Handler handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_input(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this))
{
    connect(m_input, &QSocketNotifier::activated, this, &LinePeer::readAvailable);
}

void LinePeer::readAvailable()
{
    char buffer[65536];
    // A raw read returns what is there, without waiting to fill the buffer.
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof(buffer));
    if (count <= 0) {
        // At end of input the descriptor stays readable, so the notifier would keep firing.
        m_input->setEnabled(false);
        if (m_closing)
            m_closing();
        QCoreApplication::quit(); // the test closed our input: end
        return;
    }
    m_pending.append(buffer, int(count));
    int end = 0;
    // One read may bring several lines or part of one; an unfinished tail stays in m_pending for
    // the next read.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject())
            m_handler(document.object());
    }
}
