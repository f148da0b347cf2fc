#pragma once

#include <QProcessEnvironment>
#include <QString>

// Paths of the build that tests need: the programs, and the small helper programs that tests start
// as child processes.
namespace TestSupport {
// A program of the build (norvale-standin, the shipped clients).
QString programPath(const QString& name);
// The copy of a client program built for the tests, with the hooks that let a test drive it
// (src/startup/testexitscript.h).
QString programWithTestHooksPath(const QString& name);
// A helper program; one that needs the files installed beside a program (the classroom's award
// pictures) lies with a copy of them in a folder of its own.
QString helperPath(const QString& name);
// Empties the test's private config, data and cache folders, so a test starts from a fresh user
// whatever an earlier run left there. Does nothing (and returns false) outside a test's private home.
bool resetUserFolders();
// This process's environment for a child program with a home of its own in `folder` (HOME and the
// config, data and cache folders inside it: its settings and logs apart), the same servers.
QProcessEnvironment environmentWithHome(const QString& folder);
// Copies a program to `to` (making its folder) and makes the copy executable.
bool copyProgram(const QString& from, const QString& to);
} // namespace TestSupport
