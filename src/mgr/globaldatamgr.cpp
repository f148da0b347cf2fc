/*
 * Logs each new page pointer, widened to match %llx at every pointer size, then stores it.
 */
#include "mgr/globaldatamgr.h"

#include <QtDebug>

void GlobalDataMgr::setCurrentClassWidget(ClassWidget* widget)
{
    qInfo(
        "setCurrentClassWidget:0x%llx", static_cast<unsigned long long>(reinterpret_cast<quintptr>(widget)));
    m_currentClassWidget = widget;
}
