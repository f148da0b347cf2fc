#pragma once

#include <csignal>
#include <cstddef>

// Dump files of this process, written with async-signal-safe calls only, so that the same code serves
// a crashing thread inside its signal handler and the freeze watchdog asking for the GUI thread's stack.
//
// A dump is a text file: the kind, version, possible id, time, process and thread, the signal with its
// fault address (crash), the registers and backtrace of the thread concerned (each frame with its
// module and offset), then the process's memory map.
namespace CrashDumpWriter {

// What a crash handler receives: the signal, its information and the interrupted thread's context.
struct Fault
{
    int signo = 0;
    const siginfo_t* info = nullptr;
    const void* context = nullptr; // ucontext_t*
};

// The parts of a dump file's name; all plain NUL-terminated texts.
struct NameParts
{
    const char* dir = "";
    const char* typeName = "";
    const char* version = "";
    const char* possibleId = "";
    long utcOffsetSecs = 0; // local time = UTC + this, for the date field of the name
};

// Everything the crash handler needs, prepared before any crash (see publishContext).
struct CrashContext
{
    char dumpDir[1024] = {};
    char version[32] = {};
    char possibleId[128] = {};
    long utcOffsetSecs = 0;
    int actionLogFd = -1; // open for appending, or -1 when there is no action-log file yet
    long long actionTimeOffsetMs = 0;
    char engineLogSource[1024] = {}; // empty when there is no live-engine log to copy
    char engineLogTarget[1024] = {};
};

using CrashCallback = void (*)(const Fault& fault);

// Installs the crash handlers (SEGV, BUS, ILL, FPE, ABRT) on an alternate stack, once per process; the
// callback runs in the handler, after which the signal ends the process with the action that was in
// force before. Also makes the calling thread the "GUI thread" whose stack a forced dump holds and
// gives it an alternate stack. Later calls change nothing and return true. False when the handlers
// could not be installed.
bool installCrashHandlers(CrashCallback callback);
bool crashHandlersInstalled();

// Gives the calling thread an alternate signal stack (a crash by stack overflow can then still be
// reported); released by releaseAltStack on the same thread before it ends.
bool ensureAltStack();
void releaseAltStack();

// Copies the context into the spare of two slots and makes it current; the crash handler reads the
// current one. Takes over context.actionLogFd (closed when its slot is reused).
void publishContext(const CrashContext& context);
// The current context, or null before the first publication. Safe in a signal handler.
const CrashContext* currentContext();

// Writes one dump into parts.dir, named "norvale_<type>_<version>_<id>_<epoch s>_<local
// yyyy-MM-dd-hh-mm-ss>_<pid>_<tid>.dmp". The file is created exclusively: when the name is taken,
// "_2", "_3", ... is put before ".dmp". With a fault the dump holds the signal and the calling
// thread; without, it holds the GUI thread, which is asked for its stack with a signal of its own
// (not from within a signal handler then). outPath receives the full path, on failure the one that
// could not be created. Returns 0, or the errno of the failed creation (nothing is written then).
int writeDump(const NameParts& parts, const Fault* fault, char* outPath, std::size_t outCapacity);

// Copies source to target unless target exists; failures are silent.
void copyFileIfAbsent(const char* source, const char* target);

// Appends one action-log entry "error,1,<version>,<epoch ms + offset>,<name>,<info>" and CR LF to the
// context's action-log file; nothing when there is none.
void appendActionEntry(const CrashContext& context, const char* name, const char* info);

} // namespace CrashDumpWriter
