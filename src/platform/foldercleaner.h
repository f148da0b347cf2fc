#pragma once

#include <QString>

// Empties a folder of files while keeping its folders: every regular file at every depth below the
// folder is deleted. Nothing outside the folder is ever touched: symbolic links are neither followed
// nor deleted (a link inside the folder stays, and what it points at stays), and a folder swapped
// for a link while the cleaning runs is not entered. Hidden entries (names starting with a dot) are
// left, as the desktop's listing leaves them. Failures to delete leave the file and go on.
namespace FolderCleaner {

struct Result
{
    int deleted = 0; // files removed
    int failed = 0; // files that could not be removed
    bool opened = false; // false when the folder itself could not be opened
};

Result deleteFiles(const QString& folder);

} // namespace FolderCleaner
