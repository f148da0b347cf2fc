#pragma once

#include <QString>
#include <mutex>

// A shared library the programs call without linking it, so that starting a program does not load
// it (nor the libraries it brings). Each function of it that the client calls is a small jump
// through a slot (code made by cmake/NorvaleLazyLibraries.cmake from a list of names); load() opens
// the library and fills every slot. A call whose slot is not filled yet loads first, and ends the
// process with the reason when the library cannot be loaded, as a missing linked library would have
// at start-up; a caller that can carry on without the library calls load() first instead.
class LazyLibrary
{
public:
    // files: the library's file names (the ones it links come with them); symbols: the names of the
    // jumps' targets, in the order of jumpSlots, the jumps' slots. None is copied: they are the
    // generated tables.
    LazyLibrary(const char* name, const char* const* files, int fileCount, const char* const* symbols,
        int symbolCount, void** jumpSlots);

    // Opens the files and fills every slot (once per process, from any thread). False, with the
    // reason in error (and logged once), when a file or a function is missing.
    bool load(QString* error = nullptr);
    // load(), ending the process when it fails: the path of a jump whose slot is still empty.
    void loadOrExit();

private:
    QString bind();

    const char* m_name;
    const char* const* m_files;
    int m_fileCount;
    const char* const* m_symbols;
    int m_symbolCount;
    void** m_slots;
    std::once_flag m_once;
    QString m_failure;
};
