#pragma once

#include <QString>

// Paths of the build that tests need: the programs, and the small helper programs that tests start
// as child processes.
namespace TestSupport {
QString programPath(const QString& name);
QString helperPath(const QString& name);
} // namespace TestSupport
