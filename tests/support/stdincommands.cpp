/*
 * Collects standard input in m_pending as the notifier reports it readable, and passes each
 * complete line that parses as a JSON object to the handler, in order. Other lines are dropped
 * silently.
 */
#include "support/stdincommands.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <unistd.h>

StdinCommands::StdinCommands(Handler handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_input(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this))
{
    connect(m_input, &QSocketNotifier::activated, this, &StdinCommands::readAvailable);
}

void StdinCommands::readAvailable()
{
    char buffer[65536];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof(buffer));
    if (count <= 0) {
        // A closed input stays readable, so the notifier would keep firing until the application
        // has quit.
        m_input->setEnabled(false);
        QCoreApplication::quit(); // the test closed our input: end
        return;
    }
    m_pending.append(buffer, int(count));
    int end = 0;
    // One read may bring several lines or a part of one: after {"a":1}, a newline and {"b", the
    // handler is called once and {"b" waits for the rest.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        // Removed before the handler runs, so a nested event loop there does not meet the same
        // line again.
        m_pending.remove(0, end + 1);
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject())
            m_handler(document.object());
    }
}
