#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <utility>

// What every fuzz target shares: the process's one application object, quiet logs, and the input
// as the bytes or the text a parser is handed.
namespace FuzzSupport {

// Makes the application object (a QCoreApplication) once. Qt's log lines are still formed (the
// code that builds them runs) but dropped, unless NORVALE_FUZZ_VERBOSE is set (for replaying one
// input). The action log goes nowhere.
void ensureApplication();

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), int(size));
}

inline QString text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
}

// The input cut at its first NUL byte: what stands before it and what follows it (empty when
// there is no NUL).
std::pair<QByteArray, QByteArray> splitAtNul(const uint8_t* data, size_t size);

// The installer file the signature target checks, and the seed program signs.
constexpr char kInstallerContent[] = "#!/bin/sh\necho norvale installer for the signature fuzz target\n";

// Stops the run with a message when a property of the parser does not hold.
[[noreturn]] void fail(const char* what, const QString& detail = QString());

inline void check(bool condition, const char* what, const QString& detail = QString())
{
    if (!condition)
        fail(what, detail);
}

} // namespace FuzzSupport
