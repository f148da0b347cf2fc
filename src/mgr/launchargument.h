#pragma once

#include <QString>

// The optional first command-line argument, read by the application object at start.
//   "supervisionClass/" anywhere: supervision of a lesson (token after "token=", class id after
//                                 "classId=", see SupervisionClass); automatic login is turned off
//   "AppRestart:" anywhere:       a restarted process that logs in again and re-enters the lesson
//                                 whose id follows the marker
// Both markers may stand in one argument.
struct LaunchArgument
{
    bool present = false; // a first argument was given
    QString text; // the argument as given; may carry a supervision token, never log it
    bool supervision = false;
    bool restart = false;
    QString restartClassId; // the text after "AppRestart:" up to a blank, "&" or another marker

    static LaunchArgument parse(int argc, char** argv);
    static LaunchArgument parse(const QString& text);

    // The text with the value of every "token=" left out, fit for a log line.
    static QString withoutToken(const QString& text);
};
