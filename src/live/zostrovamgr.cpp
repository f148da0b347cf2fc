/*
 * Makes the engine holder on first use and reads its stream interface null-safely.
 */
#include "live/zostrovamgr.h"

#include "live/rtcengine.h"

ZoStrovaMgr* ZoStrovaMgr::instance()
{
    static ZoStrovaMgr manager;
    return &manager;
}

StreamMessenger* ZoStrovaMgr::streamMessenger() const
{
    return m_engine ? m_engine->streamMessenger() : nullptr;
}
