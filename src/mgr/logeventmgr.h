#pragma once

#include "mgr/singletonmgrbase.h"

#include <QString>

// The type text of the usage events that the lobby reports ("/Public/kv").
class LogEventMgr : public SingletonMgrBase
{
public:
    // "win/<role>/<version>/event", role "student" or "teacher" by the build role.
    QString getEventType() const;
};
