/*
 * Builds the one ZoDeviceMgr on first call, as a function-local static.
 */
#include "live/zodevicemgr.h"

ZoDeviceMgr* ZoDeviceMgr::instance()
{
    static ZoDeviceMgr manager;
    return &manager;
}
