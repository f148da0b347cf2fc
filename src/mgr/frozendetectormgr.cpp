/*
 * Gives the detector a callback that writes a dump of the frozen kind; init() begins detection and
 * end() stops it.
 */
#include "mgr/frozendetectormgr.h"

#include "mgr/minidumpmgr.h"

FrozenDetectorMgr::FrozenDetectorMgr()
    : m_detector([] { MiniDumpMgr::DumpMiniDump(nullptr, MiniDumpMgr::frozen); })
{
}

void FrozenDetectorMgr::init()
{
    m_detector.begin();
}

void FrozenDetectorMgr::end()
{
    m_detector.end();
}
