#pragma once

#include <QString>

// The client's own files hold phone numbers, chat text and logs: they are its user's alone. Its
// folders are 0700 and its files 0600, whoever writes them (Qt, spdlog, minizip, the dump writer).
namespace PrivateFiles {

// From the start of the process on, every file and folder it creates is private (file-mode creation
// mask 077). Called first thing in main.
void restrictNewFiles();

// Makes the folder with every missing parent, each 0700 whatever the creation mask, and takes the
// permissions of group and others off the folder when it exists already. False when it could not
// be made.
bool ensureDir(const QString& path);

// Narrows what an earlier version left with wider permissions: the permissions of group and others
// come off the folder and everything below it (so 0755 folders become 0700, 0644 files 0600).
// Symbolic links are neither followed nor changed. Returns how many entries were narrowed.
int restrictTree(const QString& root);

} // namespace PrivateFiles
