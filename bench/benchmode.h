#pragma once

// What every benchmark shares: its short form and its output lines.
//
// NORVALE_BENCH_QUICK=1 (scripts/bench --quick, as CI runs them) asks for the short form: fewer
// rounds, smaller inputs, shorter runs, seconds rather than minutes. Its figures are rougher but
// come through the same path; a benchmark that cannot produce one of them ends with a non-zero exit
// code in either form.

#include <QtGlobal>
#include <cstdio>

namespace Bench {

inline bool quick()
{
    return qEnvironmentVariableIntValue("NORVALE_BENCH_QUICK") == 1;
}

// full in the whole run, short in the short form.
template <typename T> T scaled(T full, T short_)
{
    return quick() ? short_ : full;
}

// "<figure>: <value> <unit>"
inline void figure(const char* name, double value, const char* unit, int decimals = 3)
{
    std::printf("%s: %.*f %s\n", name, decimals, value, unit);
    std::fflush(stdout);
}

// "<figure> ratio: <value>x <reference>"
inline void ratio(const char* name, double value, const char* reference, int decimals = 2)
{
    std::printf("%s ratio: %.*fx %s\n", name, decimals, value, reference);
    std::fflush(stdout);
}

} // namespace Bench
