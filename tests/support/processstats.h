#pragma once

#include <QtGlobal>

// What the kernel counts of another process, for the benchmarks that measure the programs they
// start. Both return a negative value when the process cannot be read (ended, or not ours).
namespace ProcessStats {
// User and system CPU time of the process so far, in seconds.
double cpuSeconds(qint64 pid);
// Its resident memory now, in MiB.
double residentMiB(qint64 pid);
} // namespace ProcessStats
