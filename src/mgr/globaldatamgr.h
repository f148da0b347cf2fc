#pragma once

#include "mgr/singletonmgrbase.h"

class ClassWidget;

// Keeps a pointer to the class page that is open (not owned); the class page sets itself when it
// is made and null when it is left.
class GlobalDataMgr : public SingletonMgrBase
{
public:
    void setCurrentClassWidget(ClassWidget* widget);
    ClassWidget* getCurrentClassWidget() const { return m_currentClassWidget; }

private:
    ClassWidget* m_currentClassWidget = nullptr;
};
