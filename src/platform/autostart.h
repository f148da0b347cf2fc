#pragma once

#include <QString>

// Starting a program with the desktop session: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/<name>.desktop, by default ~/.config/autostart) whose Exec line runs
// the program. Each build role has an entry of its own, so the two programs are switched on and off
// apart.
namespace AutoStart {

// The entry's name of a build role: "Norvale" for the student program, "NorvaleTeacher" for the
// teacher program.
QString entryName(bool studentRole);
// The file of an entry.
QString entryPath(const QString& name);

// The program an entry starts (its Exec line unquoted); empty when the entry is absent, unreadable,
// switched off (Hidden=true) or starts more than one word.
QString program(const QString& name);
// Writes the entry so that the session starts programPath, replacing what was there. False when the
// folder or the file could not be written, or the path cannot stand in an Exec line (a line break).
bool enable(const QString& name, const QString& programPath);
// Removes the entry; true when it is absent afterwards.
bool disable(const QString& name);

// The Exec value that runs path: the path in double quotes, with the characters the desktop entry
// format reserves escaped; and its reverse, empty for anything that is not one quoted word.
QString execValue(const QString& path);
QString pathOfExec(const QString& exec);

} // namespace AutoStart
