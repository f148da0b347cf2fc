#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace TestSupport {
// Every entry of a zip archive: bare entry name -> content; empty when the archive cannot be read.
QMap<QString, QByteArray> readZipEntries(const QString& zipPath);
} // namespace TestSupport
