#pragma once

#include "mgr/singletonmgrbase.h"

#include <QString>

// The signed-in user of whichever role this build is.
class GlobalCurrentUser : public SingletonMgrBase
{
public:
    // The id of the role's login record; empty before a login. Safe from any thread.
    QString getUserId() const;
};
