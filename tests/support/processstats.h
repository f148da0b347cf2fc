#pragma once

#include <QtGlobal>

// What the kernel counts of a process, for the benchmarks that measure the programs they start (or
// themselves) and the tests that watch their own memory. Each returns a negative value when the
// process cannot be read (ended, or not ours).
namespace ProcessStats {
// A field of the process's /proc status given in KiB ("VmRSS:", "VmHWM:" ...).
qint64 statusKiB(qint64 pid, const char* field);
// User and system CPU time of the process so far, in seconds.
double cpuSeconds(qint64 pid);
// Its resident memory now, in MiB.
double residentMiB(qint64 pid);
} // namespace ProcessStats
