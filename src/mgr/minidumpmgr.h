#pragma once

#include "mgr/singleton.h"
#include "mgr/singletonmgrbase.h"
#include "platform/crashdumpwriter.h"

#include <QString>

// Writes a dump file into the log folder when the process crashes, and on request of the freeze
// detector while the GUI thread is frozen; each dump is announced in the action log ("app_crash" or
// "app_frozen" with "{dumpFileName:...}"). Before the crash dump the live engine's current log is
// copied beside it as "norvale_" + its name.
//
// The crash handler runs in a signal handler and therefore uses only what was prepared before the
// crash (folder, version, possible id, an open action-log descriptor, the engine-log paths):
// refreshCrashContext() prepares it again whenever one of those changes.
class MiniDumpMgr : public SingletonMgrBase
{
    Q_OBJECT
public:
    enum DumpType
    {
        crash = 0,
        frozen = 1,
    };

    static MiniDumpMgr* instance() { return Singleton<MiniDumpMgr>::instance(); }

    // Installs the crash handlers (once per process; later cycles keep them) and prepares the crash
    // context, again whenever a classroom opens. Must run on the GUI thread: its stack is the one a
    // frozen dump holds.
    void init() override;

    // Writes one dump and returns its full path, or an empty text when the file cannot be made.
    // Without a fault: a dump of the GUI thread's current state (the freeze case). Not for signal
    // handlers (see mireloUnhandledExceptionFilter).
    static QString DumpMiniDump(const CrashDumpWriter::Fault* fault, DumpType type);
    static QString getDumpTypeName(DumpType type);

    // The crash handler's body: runs inside the signal handler on the crashing thread.
    static void mireloUnhandledExceptionFilter(const CrashDumpWriter::Fault& fault);

    // Prepares the crash context again from the current folder, possible id, action-log file, action
    // time offset and time zone. Call after a log rotation or a login.
    static void refreshCrashContext();

    // The live engine's current log file (folder text directly followed by the name, as the engine
    // gives them); copied into the log folder as "norvale_" + name before a crash dump. Empty texts
    // forget it (no engine).
    static void setEngineLogFile(const QString& engineLogDir, const QString& engineLogFileName);

    // Text safe for one part of a file name: anything but letters, digits, '.', '-', '@' becomes '_'.
    static QString fileNamePart(const QString& text);

private slots:
    // A lesson's class information sets the action log's time offset; crash entries follow it.
    void slot_refreshCrashContext();

private:
    friend class Singleton<MiniDumpMgr>;
    MiniDumpMgr() = default;
};
