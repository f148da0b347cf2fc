#include "live/zoliveutils.h"

#include "mgr/singleton.h"

#include <QCoreApplication>

ZoLiveUtils::ZoLiveUtils()
{
    // Events are delivered on the GUI thread, whichever thread asked for the dispatcher first.
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
}

ZoLiveUtils::~ZoLiveUtils() = default;

ZoLiveUtils* ZoLiveUtils::instance()
{
    return Singleton<ZoLiveUtils>::instance();
}

bool ZoLiveUtils::exists()
{
    return Singleton<ZoLiveUtils>::exists();
}
