#pragma once

#include <QFunctionPointer>
#include <QString>
#include <QStringList>

// A part of the client that links heavy libraries (the PDF renderer, say) is built as a module of
// its own and loaded on first use, so that starting the program does not load those libraries.
// A module "name" is the file "lib<name>.so" beside the program; the builds with tests also look in
// the build's folder, where the tests and the benchmarks, which run from other folders, find it.
// The deployment setting "modules/folder" (NORVALE_MODULES_FOLDER, utility/startupconfig.h) names
// the one folder to look in instead, for an installation that keeps its modules apart.
namespace ModuleLibrary {

// The folders looked in, in order.
QStringList searchFolders();
// The path of module name in the first folder that has it; empty when none has.
QString findModule(const QString& name);
// Loads module name (once per process; it stays loaded) and returns its symbol entry, or null with
// the reason in errorText (the module is missing, cannot be loaded, or lacks the symbol). Safe to
// call from any thread.
QFunctionPointer resolve(const QString& name, const char* symbol, QString* errorText);

} // namespace ModuleLibrary
