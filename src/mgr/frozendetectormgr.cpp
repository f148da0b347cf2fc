#include "mgr/frozendetectormgr.h"

void FrozenDetectorMgr::init()
{
    m_detector.begin();
}

void FrozenDetectorMgr::end()
{
    m_detector.end();
}
