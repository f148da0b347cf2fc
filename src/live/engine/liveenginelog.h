#pragma once

#include <QString>

// The engine's own log file: one line per engine step and per GStreamer warning or error, written
// from any thread. Lines before the first file (or while none can be opened) go to Qt's log only.
namespace LiveEngineLog {
enum Level
{
    Info,
    Warning,
    Error,
};

// Switches to folder/fileName (made 0600, appended); false, keeping the previous file, when it
// cannot be opened.
bool setFile(const QString& folder, const QString& fileName);
void closeFile();
QString filePath();

// One line; info lines also go to Qt's debug log, warnings and errors to its warning and critical
// logs. Texts from outside are cut at a few kilobytes.
void write(Level level, const QString& text);
inline void info(const QString& text)
{
    write(Info, text);
}
inline void warning(const QString& text)
{
    write(Warning, text);
}
inline void error(const QString& text)
{
    write(Error, text);
}

// Routes GStreamer's own warnings and errors into the engine log (unless GST_DEBUG asks for
// GStreamer's usual output). Called once GStreamer is initialised.
void captureGstreamerLog();
} // namespace LiveEngineLog
