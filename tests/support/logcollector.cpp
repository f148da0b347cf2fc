/*
 * Installs a message handler that stores each log line in two lists, one that clear() empties and
 * one that keeps the whole run, and then passes the line on. A single mutex guards both lists and
 * the installation.
 */
#include "support/logcollector.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

namespace {

QMutex g_mutex;
QStringList g_lines; // since the last clear()
QStringList g_allLines; // the whole run
QtMessageHandler g_previous = nullptr;
bool g_installed = false;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        QMutexLocker lock(&g_mutex);
        g_lines.append(message);
        g_allLines.append(message);
    }
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

namespace LogCollector {

void install()
{
    QMutexLocker lock(&g_mutex);
    // A second installation would make collect() its own previous handler, and each message would
    // then recurse without end.
    if (g_installed)
        return;
    g_installed = true;
    g_previous = qInstallMessageHandler(collect);
}

QStringList lines()
{
    QMutexLocker lock(&g_mutex);
    return g_lines;
}

QStringList allLines()
{
    QMutexLocker lock(&g_mutex);
    return g_allLines;
}

void clear()
{
    QMutexLocker lock(&g_mutex);
    g_lines.clear();
}

bool contains(const QString& text)
{
    QMutexLocker lock(&g_mutex);
    for (const QString& line : qAsConst(g_lines)) {
        if (line.contains(text))
            return true;
    }
    return false;
}

QStringList linesWithSecrets(const QStringList& secrets, const QStringList& extraFiles)
{
    // allLines() takes the mutex itself and returns a copy, so the search and the file reading run
    // without holding up threads that log.
    QStringList all = allLines();
    for (const QString& path : extraFiles) {
        QFile file(path);
        // A file that cannot be opened adds no lines.
        if (file.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    }
    QStringList found;
    for (const QString& line : qAsConst(all)) {
        for (const QString& secret : secrets) {
            // An empty secret has to be skipped, since every line contains the empty string.
            if (!secret.isEmpty() && line.contains(secret)) {
                found << line;
                // A line with two secrets is listed once.
                break;
            }
        }
    }
    return found;
}

} // namespace LogCollector
