/*
 * Keeps log lines in one list shared by all LogCapture objects, guarded by a mutex because
 * messages can come from several threads. The first living object clears the list and installs the
 * handler; the last one to go restores the previous handler.
 */
#include "support/logcapture.h"

#include <QMutex>
#include <QtGlobal>

namespace {
QMutex g_mutex;
QStringList g_lines;
QtMessageHandler g_previous = nullptr;
int g_active = 0;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        // The lock ends before the message is passed on, as a previous handler that logs itself
        // would otherwise block on this mutex.
        QMutexLocker locker(&g_mutex);
        g_lines.append(message);
    }
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

LogCapture::LogCapture()
{
    QMutexLocker locker(&g_mutex);
    // A nested capture keeps the list, so it also sees lines from before its own start.
    if (g_active++ == 0) {
        g_lines.clear();
        g_previous = qInstallMessageHandler(&capture);
    }
}

LogCapture::~LogCapture()
{
    QMutexLocker locker(&g_mutex);
    if (--g_active == 0)
        qInstallMessageHandler(g_previous);
}

QStringList LogCapture::lines() const
{
    QMutexLocker locker(&g_mutex);
    return g_lines;
}

int LogCapture::count(const QString& part) const
{
    int found = 0;
    for (const QString& line : lines()) {
        if (line.contains(part))
            ++found;
    }
    return found;
}
