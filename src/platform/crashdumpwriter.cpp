/*
 * Writes text dumps of the running process, either from a crash signal handler or on request.
 * installCrashHandlers() prepares the unwinder, reply pipe and signal actions; a crash then runs
 * crashHandler(), which passes a Fault to the callback, and writeDump() accepts that Fault.
 * Without a Fault, writeDump() first signals the GUI thread and waits for its stack in g_reply.
 * Both ways end in writeDumpFile(), which creates the file and has writeContent() fill it. Data a
 * crash needs is published beforehand with publishContext(), so that it can be read without a
 * lock.
 */
#include "platform/crashdumpwriter.h"

#include "platform/signalsafetext.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

// Everything reachable from a signal handler below uses only async-signal-safe system calls, no
// allocation and no locks: text is built in caller-provided buffers and written with write(2).
// backtrace() is called once at installation so that its unwinder is loaded before any crash.

namespace CrashDumpWriter {
namespace {

constexpr int kMaxFrames = 64;
// Has to hold the handler's nested buffers: writeBacktrace() alone takes 64 modules of 216 bytes,
// nearly 14 KB, and forEachMapsLine() adds another 5 KB.
constexpr std::size_t kAltStackSize = 256 * 1024;
// Limit for the whole wait, however many times poll() wakes up in between.
constexpr int kGuiStackTimeoutMs = 2000;
// These numbers index g_previousActions, and signalName() has a name for each.
const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

using SignalSafeText::Text;
using SignalSafeText::writeAll;
using SignalSafeText::writeText;

// The kernel's thread id, which tgkill needs. It is positive, so 0 can stand for "no thread" in
// g_guiThreadId and g_dumpingThread.
long currentThreadId()
{
    return static_cast<long>(::syscall(SYS_gettid));
}

// Gregorian date of a day count since 1970-01-01.
void civilFromDays(long long days, long long& year, unsigned& month, unsigned& day)
{
    // Years are counted from 1 March, which puts the leap day last. Day 0 becomes 719468: era 4,
    // day 135080 of it, year 369, day 306 of that year, month index 10, so 1 January of 1600 + 369
    // + 1 = 1970.
    days += 719468;
    // Division truncates towards zero; the shift makes it round down for negative days, so -1
    // falls in era -1 and dayOfEra stays non-negative.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    // Index 0 is March; 10 and 11 are January and February, which belong to the next calendar
    // year, hence the 1 added below.
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = static_cast<long long>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

// "yyyy-MM-dd-hh-mm-ss" of epoch seconds shifted by the UTC offset.
void addLocalTime(Text& text, long long epochSecs, long utcOffsetSecs)
{
    // The offset is passed in because localtime_r() may take locks and is not async-signal-safe.
    const long long local = epochSecs + utcOffsetSecs;
    long long days = local / 86400;
    long long secsOfDay = local % 86400;
    // For times before 1970 the remainder is negative: -1 gives day 0 and second -1, corrected to
    // day -1 and second 86399, which is 23:59:59 on 31 December 1969.
    if (secsOfDay < 0) {
        secsOfDay += 86400;
        --days;
    }
    long long year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilFromDays(days, year, month, day);
    text.addUnsigned(static_cast<unsigned long long>(year), 4).addChar('-').addUnsigned(month, 2);
    text.addChar('-').addUnsigned(day, 2).addChar('-');
    text.addUnsigned(static_cast<unsigned long long>(secsOfDay / 3600), 2).addChar('-');
    text.addUnsigned(static_cast<unsigned long long>(secsOfDay / 60 % 60), 2).addChar('-');
    text.addUnsigned(static_cast<unsigned long long>(secsOfDay % 60), 2);
}

const char* signalName(int signo)
{
    switch (signo) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// ---- registers ----

#if defined(__x86_64__)
const char* const kRegisterNames[] = {"r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15", "rdi", "rsi",
    "rbp", "rbx", "rdx", "rax", "rcx", "rsp", "rip", "eflags", "csgsfs", "err", "trapno", "oldmask", "cr2"};
// Names and values are matched by index alone, so the names must keep the order of gregs in
// ucontext_t; a swapped pair would mislabel the dump.
constexpr int kRegisterCount = sizeof(kRegisterNames) / sizeof(kRegisterNames[0]);
#elif defined(__aarch64__)
constexpr int kRegisterCount = 34; // x0..x30, sp, pc, pstate
#else
constexpr int kRegisterCount = 0;
#endif

// A count of 0 means that no registers are known, and writeRegisters() says so in the dump.
struct Registers
{
    // At least one element, since an array of size zero is not valid C++ on platforms without a
    // register list.
    unsigned long long values[kRegisterCount > 0 ? kRegisterCount : 1] = {};
    int count = 0;
};

void copyRegisters(const void* context, Registers& out)
{
    out.count = 0;
    if (!context)
        return;
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    // Bounded by both lists, so that neither the names nor gregs are read past their end.
    for (int i = 0; i < kRegisterCount && i < NGREG; ++i)
        out.values[i] = static_cast<unsigned long long>(uc->uc_mcontext.gregs[i]);
    out.count = kRegisterCount < NGREG ? kRegisterCount : NGREG;
#elif defined(__aarch64__)
    for (int i = 0; i < 31; ++i)
        out.values[i] = uc->uc_mcontext.regs[i];
    out.values[31] = uc->uc_mcontext.sp;
    out.values[32] = uc->uc_mcontext.pc;
    out.values[33] = uc->uc_mcontext.pstate;
    out.count = kRegisterCount;
#else
    (void)uc;
#endif
}

void addRegisterName(Text& text, int index)
{
#if defined(__x86_64__)
    text.add(kRegisterNames[index]);
#elif defined(__aarch64__)
    // Indexes 31 to 33 are the slots that copyRegisters() fills with sp, pc and pstate.
    if (index < 31)
        text.addChar('x').addUnsigned(static_cast<unsigned>(index));
    else
        text.add(index == 31 ? "sp" : index == 32 ? "pc" : "pstate");
#else
    text.addUnsigned(static_cast<unsigned>(index));
#endif
}

void writeRegisters(int fd, const Registers& registers)
{
    char buffer[128];
    if (registers.count == 0) {
        Text text(buffer, sizeof(buffer));
        text.add("  (not available)\n");
        writeText(fd, text);
        return;
    }
    // One line is built and written at a time, so the small buffer is enough and earlier lines are
    // already out if a later step fails.
    for (int i = 0; i < registers.count; ++i) {
        Text text(buffer, sizeof(buffer));
        text.add("  ");
        addRegisterName(text, i);
        text.add(" ").addHex(registers.values[i], 16).add("\n");
        writeText(fd, text);
    }
}

// ---- memory map ----

bool parseHex(const char*& p, unsigned long long& value)
{
    // Leaves p at the first character that is not a hex digit; false when there was no digit at
    // all, in which case p has not moved.
    value = 0;
    const char* start = p;
    while (true) {
        const char c = *p;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = value * 16 + static_cast<unsigned>(digit);
        ++p;
    }
    return p != start;
}

// Skips one field and the spaces after it. It stops at the terminator, so a line without a path
// leaves p at an empty string.
void skipField(const char*& p)
{
    while (*p && *p != ' ')
        ++p;
    while (*p == ' ')
        ++p;
}

// Calls onLine for each line of /proc/self/maps (without its line feed); long lines are cut.
template <typename OnLine> void forEachMapsLine(OnLine&& onLine)
{
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char chunk[4096];
    char line[1024];
    // Kept across reads, because a line may begin in one chunk and end in the next.
    std::size_t lineLength = 0;
    while (true) {
        const ssize_t count = ::read(fd, chunk, sizeof(chunk));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i) {
            if (chunk[i] == '\n') {
                line[lineLength] = '\0';
                // The buffer is reused for the next line, so onLine must not keep the pointer.
                onLine(line);
                lineLength = 0;
            } else if (lineLength + 1 < sizeof(line)) {
                // The last byte is reserved for the terminator: 1023 characters are kept and the
                // rest of the line is dropped.
                line[lineLength++] = chunk[i];
            }
        }
    }
    if (lineLength > 0) {
        line[lineLength] = '\0';
        onLine(line);
    }
    ::close(fd);
}

// path and offset are set together with found and mean nothing while it is false.
struct FrameModule
{
    char path[200];
    unsigned long long offset;
    bool found;
};

// The module (mapped file) and offset in it of each frame address, from one pass over the memory map.
void resolveFrames(void* const* frames, int count, FrameModule* modules)
{
    // All frames are looked up in each line, so the map is read once however deep the stack is.
    for (int i = 0; i < count; ++i)
        modules[i].found = false;
    forEachMapsLine([&](const char* line) {
        const char* p = line;
        unsigned long long start = 0;
        unsigned long long end = 0;
        unsigned long long fileOffset = 0;
        if (!parseHex(p, start) || *p != '-')
            return;
        ++p;
        if (!parseHex(p, end))
            return;
        while (*p == ' ')
            ++p;
        skipField(p); // permissions
        if (!parseHex(p, fileOffset))
            return;
        while (*p == ' ')
            ++p;
        skipField(p); // device
        skipField(p); // inode
        for (int i = 0; i < count; ++i) {
            const auto address = reinterpret_cast<unsigned long long>(frames[i]);
            // The end address is exclusive, and a frame that already has its module is left alone.
            if (modules[i].found || address < start || address >= end)
                continue;
            Text path(modules[i].path, sizeof(modules[i].path));
            // The path runs to the end of the line, so spaces in it survive; an empty one is a
            // mapping without a file.
            path.add(*p ? p : "[anonymous]");
            // Gives a position in the file that does not depend on the load address: with a
            // mapping at 0x7f0000001000 of file offset 0x1000, address 0x7f0000001234 gives 0x234
            // + 0x1000 = 0x1234.
            modules[i].offset = address - start + fileOffset;
            modules[i].found = true;
        }
    });
}

// Frames of another thread can be passed as well, since all threads share one memory map. A frame
// outside every mapping is printed with its address alone.
void writeBacktrace(int fd, void* const* frames, int count)
{
    FrameModule modules[kMaxFrames];
    // modules has room for kMaxFrames entries, so a larger count must be cut before
    // resolveFrames() fills it.
    if (count > kMaxFrames)
        count = kMaxFrames;
    resolveFrames(frames, count, modules);
    char buffer[320];
    for (int i = 0; i < count; ++i) {
        Text text(buffer, sizeof(buffer));
        text.add("  #").addUnsigned(static_cast<unsigned>(i), 2).add(" ");
        text.addHex(reinterpret_cast<unsigned long long>(frames[i]), 16);
        if (modules[i].found)
            text.add(" ").add(modules[i].path).add(" +").addHex(modules[i].offset);
        text.add("\n");
        writeText(fd, text);
    }
    if (count == 0) {
        Text text(buffer, sizeof(buffer));
        text.add("  (no frames)\n");
        writeText(fd, text);
    }
}

void copyMaps(int fd)
{
    forEachMapsLine([fd](const char* line) {
        writeAll(fd, line, std::strlen(line));
        writeAll(fd, "\n", 1);
    });
}

// ---- the GUI thread's stack, on request ----

struct StackReply
{
    // The whole struct is copied with memcpy, so it must stay trivially copyable.
    void* frames[kMaxFrames];
    int frameCount;
    Registers registers;
};

// 0 until installCrashHandlers() has run; askGuiThreadForStack() then gives up at once.
std::atomic<long> g_guiThreadId {0};
int g_stackSignal = 0;
int g_replyPipe[2] = {-1, -1};
// Each request takes the next number, and the handler reports the number it served, so an answer
// to a request that timed out is not taken for the current one.
std::atomic<unsigned> g_requestGeneration {0};
std::atomic<unsigned> g_servedGeneration {0};
std::atomic<unsigned> g_replySequence {0}; // odd while the reply is being written
StackReply g_reply;
std::mutex g_forcedDumpMutex; // one forced dump at a time (never taken in a signal handler)

// Runs on the GUI thread, interrupting whatever it was doing, and leaves the answer in g_reply.
void stackRequestHandler(int, siginfo_t* info, void* context)
{
    if (!info || info->si_pid != ::getpid())
        return; // only this process asks
    // The interrupted code may be about to read errno after a failed call, so the value must be
    // put back.
    const int savedErrno = errno;
    // Read before the stack is taken: a request that arrives during the capture is then not marked
    // as served by an older stack.
    const unsigned generation = g_requestGeneration.load();
    g_replySequence.fetch_add(1);
    g_reply.frameCount = ::backtrace(g_reply.frames, kMaxFrames);
    copyRegisters(context, g_reply.registers);
    g_replySequence.fetch_add(1);
    // Stored after the sequence is even again, so an asker that sees its number finds a finished
    // reply.
    g_servedGeneration.store(generation);
    // The byte just ends the poll() early; the generation decides. If the pipe is full the write
    // fails at once, and the bytes already there wake the asker.
    const char wake = 1;
    (void)!::write(g_replyPipe[1], &wake, 1);
    errno = savedErrno;
}

// Relies on O_NONBLOCK: on a blocking pipe the last read would wait for a byte that may not come.
void drainReplyPipe()
{
    char sink[64];
    while (::read(g_replyPipe[0], sink, sizeof(sink)) > 0) { }
}

// Unaffected by changes of the wall clock, which would otherwise stretch or cut the timeout.
long long monotonicMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Asks the GUI thread for its stack and registers; false when there is no GUI thread or it did not
// answer in time. On the GUI thread itself the own stack is taken.
bool askGuiThreadForStack(StackReply& out, long& guiThreadId)
{
    guiThreadId = g_guiThreadId.load();
    if (guiThreadId == 0 || g_stackSignal == 0 || g_replyPipe[0] < 0)
        return false;
    if (guiThreadId == currentThreadId()) {
        out.frameCount = ::backtrace(out.frames, kMaxFrames);
        // No signal was delivered here, so there is no saved context to take registers from.
        out.registers.count = 0;
        return true;
    }
    // Removes wake-ups left by an earlier request that timed out.
    drainReplyPipe();
    const unsigned generation = g_requestGeneration.fetch_add(1) + 1;
    // tgkill aims at one thread; with kill() the kernel could pick another thread, whose stack
    // would be recorded instead. It fails when the thread is gone.
    if (::syscall(SYS_tgkill, ::getpid(), guiThreadId, g_stackSignal) != 0)
        return false;
    const long long deadline = monotonicMs() + kGuiStackTimeoutMs;
    while (g_servedGeneration.load() != generation) {
        const long long remaining = deadline - monotonicMs();
        if (remaining <= 0)
            return false;
        // The result of poll() is not needed: after a wake-up, an interruption or a timeout the
        // loop tests the generation and the deadline again.
        pollfd waiter {g_replyPipe[0], POLLIN, 0};
        ::poll(&waiter, 1, static_cast<int>(remaining));
        // Without this a byte left in the pipe would make the next poll() return at once, and the
        // loop would spin.
        drainReplyPipe();
    }
    // A late, repeated delivery may be rewriting the reply: copy it only between two writes.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // An odd number means a write is going on. An even one must be unchanged after the copy: 8
        // before and 10 after means a write fell in between, and the copy is discarded. With
        // pauses of 1 ms, 100 tries take about a tenth of a second.
        const unsigned before = g_replySequence.load();
        if ((before & 1U) == 0) {
            std::memcpy(&out, &g_reply, sizeof(out));
            if (g_replySequence.load() == before)
                return true;
        }
        const timespec pause {0, 1000000};
        ::nanosleep(&pause, nullptr);
    }
    return false;
}

// ---- crash handlers ----

CrashCallback g_crashCallback = nullptr;
// Indexed by signal number and filled at installation; restorePrevious() depends on it.
struct sigaction g_previousActions[NSIG];
std::atomic<bool> g_installed {false};
std::atomic<long> g_dumpingThread {0};

void restorePrevious(int signo)
{
    ::sigaction(signo, &g_previousActions[signo], nullptr);
}

void crashHandler(int signo, siginfo_t* info, void* context)
{
    const long self = currentThreadId();
    long expected = 0;
    // On failure, expected receives the id of the thread that is dumping, which tells a crash
    // elsewhere from a fault inside this handler.
    if (!g_dumpingThread.compare_exchange_strong(expected, self)) {
        if (expected != self) {
            // Another thread is writing its dump and will end the process.
            while (true)
                ::pause();
        }
        // A second fault inside our own handler: leave it to the previous action.
        restorePrevious(signo);
        ::raise(signo);
        return;
    }
    if (g_crashCallback) {
        // The Fault and the pointers in it are valid during the callback and not after it.
        Fault fault;
        fault.signo = signo;
        fault.info = info;
        fault.context = context;
        g_crashCallback(fault);
    }
    // The signal is blocked while this handler runs: once it returns, the re-raised signal is
    // delivered with the action that was in force before, which ends the process as it would have.
    restorePrevious(signo);
    ::raise(signo);
}

// ---- context slots ----

CrashContext g_slots[2];
// -1 until the first publication. Readers load the index without a lock; g_publishMutex orders the
// publishers among themselves.
std::atomic<int> g_currentSlot {-1};
std::mutex g_publishMutex;

// ---- one dump ----

void writeHeaderLine(int fd, const char* label, const char* value)
{
    char buffer[1400];
    Text text(buffer, sizeof(buffer));
    text.add(label).add(value).add("\n");
    writeText(fd, text);
}

void writeSection(int fd, const char* title, long threadId)
{
    char buffer[128];
    Text text(buffer, sizeof(buffer));
    text.add("\n").add(title).add(" (thread ").addSigned(threadId).add("):\n");
    writeText(fd, text);
}

// The sections go out in a fixed order with "end of dump" last, so a file without that line was
// cut short. guiStack is read only when guiAnswered is true, and may be null for a crash.
void writeContent(int fd, const NameParts& parts, const Fault* fault, long long epochSecs, long threadId,
    const StackReply* guiStack, bool guiAnswered, long guiThreadId)
{
    char buffer[256];
    writeHeaderLine(fd, "norvale dump, format ", "1");
    writeHeaderLine(fd, "type: ", parts.typeName);
    writeHeaderLine(fd, "version: ", parts.version);
    writeHeaderLine(fd, "possible id: ", parts.possibleId);
    {
        Text text(buffer, sizeof(buffer));
        text.add("time: ").addSigned(epochSecs).add(" (");
        addLocalTime(text, epochSecs, parts.utcOffsetSecs);
        text.add(" local)\npid: ").addSigned(::getpid()).add("\nthread: ").addSigned(threadId);
        // Linux thread names have at most 15 characters and a terminator, so the zeroed array
        // leaves the text terminated.
        char threadName[17] = {};
        ::prctl(PR_GET_NAME, threadName, 0, 0, 0);
        text.add(" ").add(threadName).add("\n");
        writeText(fd, text);
    }

    if (fault) {
        Text text(buffer, sizeof(buffer));
        text.add("signal: ").addSigned(fault->signo).add(" ").add(signalName(fault->signo));
        if (fault->info) {
            text.add("\nsignal code: ").addSigned(fault->info->si_code);
            // si_pid and si_addr share storage in siginfo_t, so just one of them has a meaning.
            // abort() sends its signal with a negative code and gives a pid; a read through a null
            // pointer gives a positive code and address 0.
            if (fault->info->si_code <= 0) // sent by a process, not raised by a fault
                text.add("\nsent by pid: ").addSigned(fault->info->si_pid);
            else
                text.add("\nfault address: ")
                    .addHex(reinterpret_cast<unsigned long long>(fault->info->si_addr), 16);
        }
        text.add("\n");
        writeText(fd, text);

        Registers registers;
        // These are the registers at the moment of the fault, saved by the kernel, not those of
        // this function.
        copyRegisters(fault->context, registers);
        writeSection(fd, "registers", threadId);
        writeRegisters(fd, registers);
        void* frames[kMaxFrames];
        // Taken inside the handler, so the list begins with the dump code and the handler; the
        // frames of the crash come after them.
        const int count = ::backtrace(frames, kMaxFrames);
        writeSection(fd, "backtrace of the crashing thread", threadId);
        writeBacktrace(fd, frames, count);
    } else {
        writeHeaderLine(fd, "signal: ", "none (requested dump)");
        if (guiAnswered) {
            writeSection(fd, "registers", guiThreadId);
            writeRegisters(fd, guiStack->registers);
            writeSection(fd, "backtrace of the GUI thread", guiThreadId);
            writeBacktrace(fd, guiStack->frames, guiStack->frameCount);
        } else {
            Text text(buffer, sizeof(buffer));
            text.add("\nthe GUI thread (").addSigned(guiThreadId).add(") did not give its stack\n");
            writeText(fd, text);
            // With no answer from the GUI thread, the dump still shows who asked for it.
            void* frames[kMaxFrames];
            const int count = ::backtrace(frames, kMaxFrames);
            writeSection(fd, "backtrace of the writing thread", threadId);
            writeBacktrace(fd, frames, count);
        }
    }

    writeHeaderLine(fd, "\nmemory map (/proc/self/maps):", "");
    copyMaps(fd);
    writeHeaderLine(fd, "end of dump", "");
}

// Returns 0 or an errno value. After a failure outPath may hold the last path tried, so the return
// value is what tells success.
int writeDumpFile(const NameParts& parts, const Fault* fault, char* outPath, std::size_t outCapacity,
    const StackReply* guiStack, bool guiAnswered, long guiThreadId)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // One clock reading serves both the file name and the time line in the dump, so the two agree.
    const long long epochSecs = static_cast<long long>(now.tv_sec);
    const long threadId = currentThreadId();

    char base[600];
    Text name(base, sizeof(base));
    name.add("norvale_").add(parts.typeName).add("_").add(parts.version).add("_").add(parts.possibleId);
    name.add("_").addSigned(epochSecs).add("_");
    addLocalTime(name, epochSecs, parts.utcOffsetSecs);
    name.add("_").addSigned(::getpid()).add("_").addSigned(threadId);

    int fd = -1;
    // O_EXCL keeps an existing dump from being overwritten; a taken name is tried again with a
    // suffix, from _2 up to _1000.
    for (int attempt = 1; attempt <= 1000 && fd < 0; ++attempt) {
        Text path(outPath, outCapacity);
        path.add(parts.dir);
        const std::size_t dirLength = std::strlen(parts.dir);
        if (dirLength > 0 && parts.dir[dirLength - 1] != '/')
            path.add("/");
        path.add(base);
        if (attempt > 1)
            path.add("_").addUnsigned(static_cast<unsigned>(attempt));
        path.add(".dmp");
        // Checked before opening, since a cut path could lack its ending or name a different file.
        if (path.truncated() || name.truncated())
            return ENAMETOOLONG;
        fd = ::open(outPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // Another error, such as a missing folder, would not go away with a new suffix.
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    writeContent(fd, parts, fault, epochSecs, threadId, guiStack, guiAnswered, guiThreadId);
    ::close(fd);
    return 0;
}

} // namespace

// Must be called on the GUI thread, whose id is recorded here. Once it has succeeded, a further
// call changes nothing and its callback is ignored.
bool installCrashHandlers(CrashCallback callback)
{
    if (g_installed.load())
        return true;
    // Load the unwinder now: its first use may allocate, which a crash handler must not.
    void* warmUp[4];
    ::backtrace(warmUp, 4);

    // Created before the request handler is installed, as that handler writes to it.
    if (::pipe2(g_replyPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    // Held in a variable because SIGRTMIN is not a compile-time constant in glibc.
    g_stackSignal = SIGRTMIN + 6;
    g_guiThreadId.store(currentThreadId());
    // Covers the calling thread; an alternate stack belongs to one thread, so others have to call
    // ensureAltStack() themselves.
    ensureAltStack();

    struct sigaction request
    {
    };
    request.sa_sigaction = &stackRequestHandler;
    // SA_RESTART lets interrupted system calls that can be restarted go on, so the GUI thread does
    // not see them fail with EINTR.
    request.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    sigemptyset(&request.sa_mask);
    if (::sigaction(g_stackSignal, &request, nullptr) != 0)
        return false;

    // Set before the crash signals are hooked, so that a crash right after that finds it.
    g_crashCallback = callback;
    struct sigaction action
    {
    };
    action.sa_sigaction = &crashHandler;
    // After a stack overflow the normal stack has no room for a handler. A thread without an
    // alternate stack runs it on the normal one.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signo : kCrashSignals)
        sigaddset(&action.sa_mask, signo); // no second crash signal interrupts the dump
    for (const int signo : kCrashSignals) {
        if (::sigaction(signo, &action, &g_previousActions[signo]) != 0)
            return false;
    }
    g_installed.store(true);
    return true;
}

bool crashHandlersInstalled()
{
    return g_installed.load();
}

namespace {
// Null while the thread has no stack from ensureAltStack(), which makes repeated calls to it and
// to releaseAltStack() do nothing.
thread_local void* t_altStack = nullptr;
}

bool ensureAltStack()
{
    if (t_altStack)
        return true;
    void* memory = ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    stack_t stack {};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackSize;
    stack.ss_flags = 0;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, kAltStackSize);
        return false;
    }
    t_altStack = memory;
    return true;
}

// To be called by the thread itself before it ends: the mapping is not freed with the thread.
void releaseAltStack()
{
    if (!t_altStack)
        return;
    stack_t stack {};
    stack.ss_flags = SS_DISABLE;
    // Disabled before it is unmapped, or a later signal would run on freed memory. The call fails
    // while the thread is running on this stack, and the memory is then kept.
    if (::sigaltstack(&stack, nullptr) == 0) {
        ::munmap(t_altStack, kAltStackSize);
        t_altStack = nullptr;
    }
}

void publishContext(const CrashContext& context)
{
    std::lock_guard<std::mutex> lock(g_publishMutex);
    // Slot 0 is filled first and after slot 1, slot 1 after slot 0, so the slot that readers are
    // sent to is not written.
    const int spare = g_currentSlot.load() == 0 ? 1 : 0;
    // The spare slot was current two publications ago; its descriptor is no longer in use.
    if (g_slots[spare].actionLogFd >= 0 && g_slots[spare].actionLogFd != context.actionLogFd)
        ::close(g_slots[spare].actionLogFd);
    g_slots[spare] = context;
    // Switched after the copy is complete, so a crash in the middle of it still finds the previous
    // context.
    g_currentSlot.store(spare);
}

// Null before the first publication. The slot keeps its contents through the next publication and
// is overwritten by the one after.
const CrashContext* currentContext()
{
    const int slot = g_currentSlot.load();
    return slot < 0 ? nullptr : &g_slots[slot];
}

int writeDump(const NameParts& parts, const Fault* fault, char* outPath, std::size_t outCapacity)
{
    if (outCapacity > 0)
        outPath[0] = '\0';
    // A crash takes no lock: the mutex could be held by the very thread that crashed, and waiting
    // for it would hang the handler.
    if (fault)
        return writeDumpFile(parts, fault, outPath, outCapacity, nullptr, false, 0);

    std::lock_guard<std::mutex> lock(g_forcedDumpMutex);
    static StackReply guiStack; // guarded by g_forcedDumpMutex; too large for a thread's stack
    long guiThreadId = 0;
    const bool answered = askGuiThreadForStack(guiStack, guiThreadId);
    return writeDumpFile(parts, nullptr, outPath, outCapacity, &guiStack, answered, guiThreadId);
}

void copyFileIfAbsent(const char* source, const char* target)
{
    if (!source || !target || !*source || !*target)
        return;
    // The source is opened first, so a missing one does not leave an empty target behind.
    const int in = ::open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return;
    // O_EXCL makes the copy give way to a target that is already there.
    const int out = ::open(target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out >= 0) {
        char chunk[4096];
        while (true) {
            const ssize_t count = ::read(in, chunk, sizeof(chunk));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            writeAll(out, chunk, static_cast<std::size_t>(count));
        }
        ::close(out);
    }
    ::close(in);
}

void appendActionEntry(const CrashContext& context, const char* name, const char* info)
{
    if (context.actionLogFd < 0)
        return;
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long ms = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    char buffer[1600];
    Text text(buffer, sizeof(buffer));
    text.add("error,1,").add(context.version).add(",");
    // The offset is added to the clock in milliseconds: 1700000000000 with an offset of 1500 is
    // logged as 1700000001500.
    text.addUnsigned(static_cast<unsigned long long>(ms + context.actionTimeOffsetMs));
    text.add(",").add(name).add(",").add(info).add("\r\n"); // the action log's line end
    writeText(context.actionLogFd, text);
}

} // namespace CrashDumpWriter
