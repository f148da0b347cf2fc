#pragma once

// Exit codes of the event loop and what the process does after each.
enum ExitCode
{
    ExitCodeNormal = 0,
    ExitCodeUpgrade = 124, // the upgrade installer was started
    ExitCodeRestart = 773, // start a fresh copy of the program and end this one
};

enum class ExitAction
{
    EndProcess, // status 0
    StartNewCopy, // start a detached copy without arguments, then end with status -1
    Rebuild, // rebuild the application in this process and run the loop again
};

constexpr ExitAction exitActionFor(int exitCode)
{
    return exitCode == ExitCodeNormal || exitCode == ExitCodeUpgrade ? ExitAction::EndProcess
        : exitCode == ExitCodeRestart                                ? ExitAction::StartNewCopy
                                                                     : ExitAction::Rebuild;
}
