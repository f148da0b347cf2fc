#pragma once

#include <QString>

// The best-known identity of the user ("unknown" until set), used in log, dump and archive names.
class PossibleIdUtil
{
public:
    static void setPossibleId(const QString& id);
    static QString getPossibleId();
};
