/*
 * Wraps spdlog for plain line output: openAppending() builds a logger, write() sends finished
 * UTF-8 bytes through it, and writeConsole() bypasses spdlog for stderr. The caller formats the
 * line beforehand; the logger adds only the line end.
 */
#include "mgr/logfilewriter.h"

#include <QByteArray>
#include <QFile>
#include <cstdio>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

namespace LogFileWriter {

std::shared_ptr<spdlog::logger> openAppending(const QString& filePath)
{
    try {
        // The _mt sink locks around each write, so several threads may share one logger; false
        // keeps the existing content instead of truncating it.
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(
            QFile::encodeName(filePath).toStdString(), false);
        auto logger
            = std::make_shared<spdlog::logger>(QFile::encodeName(filePath).toStdString(), std::move(sink));
        logger->set_formatter(
            std::make_unique<spdlog::pattern_formatter>("%v", spdlog::pattern_time_type::local, "\r\n"));
        logger->set_level(spdlog::level::debug);
        // write() logs at info, which lies above debug, so its messages pass the level filter and
        // trigger a flush.
        logger->flush_on(spdlog::level::debug);
        return logger;
    } catch (const std::exception& error) {
        std::fprintf(
            stderr, "cannot open log file %s: %s\n", QFile::encodeName(filePath).constData(), error.what());
    } catch (...) {
        std::fprintf(stderr, "cannot open log file %s\n", QFile::encodeName(filePath).constData());
    }
    return nullptr;
}

// The bytes go in as a string view, not as a format string, so braces in a message stay as they
// are.
void write(spdlog::logger& logger, const QByteArray& utf8Line)
{
    // spdlog catches its own write errors and hands them to its error handler, which reports on
    // stderr; the source location stays empty.
    logger.log(spdlog::source_loc {}, spdlog::level::info,
        spdlog::string_view_t(utf8Line.constData(), static_cast<size_t>(utf8Line.size())));
}

void writeConsole(const QByteArray& utf8Line)
{
    std::fwrite(utf8Line.constData(), 1, static_cast<size_t>(utf8Line.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

} // namespace LogFileWriter
