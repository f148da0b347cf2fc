/*
 * Takes a queue of exit codes and a log path from the environment, ends event loops with those
 * codes and notes the cycles in the log. The caller gets the object from fromEnvironment, calls
 * startCycle before and endCycle after a loop, and passRemainingCodesOn before launching another
 * copy. startCycle takes codes from the front of m_codes, so what is left there is what a new copy
 * inherits. With neither variable set the object stays inactive and these calls return at once.
 */
#include "startup/testexitscript.h"

#include "widget/login/baseloginwidget.h"

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QtDebug>
#include <ctime>

namespace {
const char* const kCodesVariable = "NORVALE_TEST_EXIT_CODES";
const char* const kLogVariable = "NORVALE_TEST_CYCLE_LOG";

bool loginWindowVisible()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->isVisible() && qobject_cast<baseloginwidget*>(window))
            return true;
    }
    return false;
}

// The system-wide monotonic clock, so that a parent can tell how long the start took.
qint64 monotonicMicroseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The seconds are widened to 64 bits before multiplying; 2 s and 500000 ns give 2000500.
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Resident memory of this process, from the kernel's status file (0 where it cannot be read).
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // For a line such as "VmRSS:   12345 kB", dropping the six-character label, trimming and
        // taking the text before the space leaves 12345.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}
} // namespace

TestExitScript TestExitScript::fromEnvironment()
{
    TestExitScript script;
    // The log alone notes the cycles and ends none: the test ends the program its own way.
    if (!qEnvironmentVariableIsSet(kCodesVariable) && !qEnvironmentVariableIsSet(kLogVariable))
        return script;
    const QStringList parts
        = qEnvironmentVariable(kCodesVariable).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Entries that are not numbers are dropped and spaces are tolerated: "5, x, 0" gives the codes
    // 5 and 0.
    for (const QString& part : parts) {
        bool ok = false;
        const int code = part.trimmed().toInt(&ok);
        if (ok)
            script.m_codes.append(code);
    }
    script.m_logPath = qEnvironmentVariable(kLogVariable);
    script.m_active = true;
    return script;
}

void TestExitScript::startCycle(int cycle, int argumentCount)
{
    if (!m_active)
        return;
    const bool ends = !m_codes.isEmpty();
    // An empty queue has two meanings, and the variable tells them apart: if it is set, the codes
    // have run out; if it is not, this is a log-only run that still notes its start.
    if (!ends && qEnvironmentVariableIsSet(kCodesVariable))
        return; // every code was used: nothing more to do
    // The code leaves the queue now, not when the timer fires, so it is never passed on to a new
    // copy.
    const int code = ends ? m_codes.takeFirst() : 0;
    // Once the loop runs: the login window has been shown by then.
    QTimer::singleShot(0, qApp, [this, cycle, argumentCount, code, ends] {
        // The timer's function holds this object's address, so the object must stay alive and in
        // place until the loop has run it. The argument count is logged without the program name:
        // 1 becomes 0.
        appendLine(
            QStringLiteral("start pid=%1 cycle=%2 arguments=%3 loginWindow=%4 monotonicUs=%5 rssKiB=%6")
                .arg(QCoreApplication::applicationPid())
                .arg(cycle)
                .arg(argumentCount - 1)
                .arg(loginWindowVisible() ? 1 : 0)
                .arg(monotonicMicroseconds())
                .arg(residentKiB()));
        if (!ends)
            return;
        qInfo("test exit script: ending the loop with %d", code);
        QCoreApplication::exit(code);
    });
}

void TestExitScript::endCycle(int cycle, int exitCode)
{
    if (!m_active)
        return;
    appendLine(QStringLiteral("end pid=%1 cycle=%2 code=%3")
                   .arg(QCoreApplication::applicationPid())
                   .arg(cycle)
                   .arg(exitCode));
}

void TestExitScript::passRemainingCodesOn() const
{
    if (!m_active)
        return;
    QStringList rest;
    for (int code : m_codes)
        rest.append(QString::number(code));
    // With no codes left the variable is set to an empty text rather than removed, so the copy
    // sees a script that has run out and not a log-only run.
    qputenv(kCodesVariable, rest.join(QLatin1Char(',')).toLatin1());
}

void TestExitScript::appendLine(const QString& line) const
{
    if (m_logPath.isEmpty())
        return;
    QFile file(m_logPath);
    // Opened in append mode and closed again for each line, so a line is handed over before the
    // process ends and a new copy adds to the same file.
    if (!file.open(QIODevice::Append | QIODevice::Text)) {
        qWarning("test exit script: cannot write %s", qUtf8Printable(m_logPath));
        return;
    }
    file.write(line.toUtf8() + '\n');
}
