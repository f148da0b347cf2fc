#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The size cap of the log folder. The whole folder (log and action-log pairs, dumps, the live
// engine's logs, the upload archive) is kept under "log/max_folder_bytes" (StartupConfig), default
// 32 MiB: the log manager starts a new pair once the current one has taken an eighth of the cap (a
// pair that reaches twice that makes its writers wait for the rotation), and before each new pair
// the folder's oldest files are removed until the rest, the current pair included, takes at most
// five eighths of the cap.
namespace LogFolderCap {
constexpr qint64 kDefaultMaxFolderBytes = 32LL * 1024 * 1024;
// Smaller settings are raised to this, so that a pair holds more than a few lines.
constexpr qint64 kMinMaxFolderBytes = 256LL * 1024;

// The setting, kDefaultMaxFolderBytes when unset, not a number or not positive.
qint64 maxFolderBytes();
// The bytes after which the current pair is rotated, for a folder capped at maxFolderBytes.
qint64 pairBytes(qint64 maxFolderBytes);
// The bytes the folder may take when a new pair is opened (the pair before it included).
qint64 olderFilesBudget(qint64 maxFolderBytes);
// Removes the files of folder, oldest first (by last change, then name), until those left take at
// most budgetBytes together; the files named in keep are never removed and count against the
// budget. Returns the names removed; a file that cannot be removed is named in failed.
QStringList removeOldest(
    const QString& folder, qint64 budgetBytes, const QStringList& keep, QStringList* failed = nullptr);
} // namespace LogFolderCap
