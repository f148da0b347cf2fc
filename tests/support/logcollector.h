#pragma once

#include <QString>
#include <QStringList>

// Collects every line written through Qt's message handler (and still passes it on to the handler
// that was installed before), so a test can look at what the program logged: for instance that no
// secret it used ever reached a log line.
namespace LogCollector {
void install();
QStringList lines(); // since the last clear()
QStringList allLines(); // since install(), never cleared
void clear();
bool contains(const QString& text); // among lines()
// Every line of the whole run, and every line of the given files, that contains one of the secrets.
QStringList linesWithSecrets(const QStringList& secrets, const QStringList& extraFiles = QStringList());
} // namespace LogCollector
