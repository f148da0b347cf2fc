#pragma once

#include <QString>
#include <memory>

namespace spdlog {
class logger;
}

// Opens the file writer shared by the log file and the action-log file: the file is opened for
// appending, each message is written as it stands followed by CR LF (the line end the log server
// reads), and every message is flushed at once. The writer is not registered anywhere: whoever holds
// the last reference closes the file.
namespace LogFileWriter {
// Null, with the reason on stderr, when the file cannot be opened.
std::shared_ptr<spdlog::logger> openAppending(const QString& filePath);
// Writes one message; never throws (spdlog reports write failures on stderr).
void write(spdlog::logger& logger, const QByteArray& utf8Line);
// Writes one line to stderr, which stands in for the console and the debugger output.
void writeConsole(const QByteArray& utf8Line);
} // namespace LogFileWriter
