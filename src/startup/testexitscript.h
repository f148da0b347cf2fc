#pragma once

#include <QList>
#include <QString>

// Lets the tests end the program's event-loop cycles with chosen exit codes, so the real program's
// exit-code handling can be run end to end. Only the tests set its two environment variables:
//   NORVALE_TEST_EXIT_CODES  comma-separated codes, one per cycle ("5,0"); a copy started by code 773
//                            inherits the codes not used yet
//   NORVALE_TEST_CYCLE_LOG   a file to which each cycle appends one line when it starts and one when
//                            it ends ("start pid=.. cycle=.. arguments=.. loginWindow=0|1
//                            monotonicUs=.. rssKiB=..", with the monotonic clock and the resident
//                            memory once the first window shows, and "end pid=.. cycle=.. code=..")
// With the log alone the cycles are noted and none is ended by the script. Without either nothing
// happens. Compiled only into the copies of the programs that the tests build
// for themselves (NORVALE_TEST_HOOKS), never into the shipped programs.
class TestExitScript
{
public:
    static TestExitScript fromEnvironment();

    bool isActive() const { return m_active; }
    // Called once the application of a cycle has been built: notes the start and schedules the end of
    // the loop with the next code.
    void startCycle(int cycle, int argumentCount);
    // Called after the loop of a cycle has ended.
    void endCycle(int cycle, int exitCode);
    // Before a new copy is started: hand it the codes not used yet.
    void passRemainingCodesOn() const;

private:
    void appendLine(const QString& line) const;

    bool m_active = false;
    QList<int> m_codes;
    QString m_logPath;
};
