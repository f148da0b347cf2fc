#pragma once

#include <QString>

// Paths of the build that tests need: the programs, and the small helper programs that tests start
// as child processes.
namespace TestSupport {
QString programPath(const QString& name);
QString helperPath(const QString& name);
// Empties the test's private config, data and cache folders, so a test starts from a fresh user
// whatever an earlier run left there. Does nothing (and returns false) outside a test's private home.
bool resetUserFolders();
// Copies a program to `to` (making its folder) and makes the copy executable.
bool copyProgram(const QString& from, const QString& to);
} // namespace TestSupport
