#pragma once

#include <QJsonObject>
#include <QString>

// What the lobby's close button does, as stored under "quit/info": {"quit":q,"remember":r} in
// compact JSON. remember 1: act on `quit` without asking again; quit 1: end the program, 0: hide it
// to the tray.
struct QuitInfo
{
    int remember = 0;
    int quit = 0;

    // Reads "remember" and "quit" tolerantly (numbers or decimal strings); absent members stay.
    void readJson(const QJsonObject& object);
    QJsonObject toJsonObject() const;
};

// The compact JSON text of the record, members in key order: {"quit":0,"remember":1}.
QString toJson(const QuitInfo& info);

// The stored close choice.
class QuitInfoStore
{
public:
    // False, with `info` unchanged, when nothing is stored or the stored text is not JSON.
    static bool read(QuitInfo& info);
    // Stores the record and syncs the store at once.
    static void write(const QuitInfo& info);
};
