#pragma once

#include "mgr/singleton.h"
#include "mgr/singletonmgrbase.h"
#include "utility/frozendetectorutil.h"

// Starts the freeze detector with each application cycle and stops it after the event loop; a freeze
// writes a "frozen" dump through the dump manager. The watchdog thread is joined before the manager
// is deleted.
class FrozenDetectorMgr : public SingletonMgrBase
{
    Q_OBJECT
public:
    static FrozenDetectorMgr* instance() { return Singleton<FrozenDetectorMgr>::instance(); }

    void init() override;
    void end();

private:
    friend class Singleton<FrozenDetectorMgr>;
    FrozenDetectorMgr();

    FrozenDetectorUtil m_detector;
};
