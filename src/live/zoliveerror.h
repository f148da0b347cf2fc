#pragma once

#include <QString>

// An error reported by the live engine (for example a failed channel join).
struct ZoLiveError
{
    int code = 0;
    QString message;
};
