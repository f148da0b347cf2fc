#include "session/devicetestverdicts.h"

DeviceTestVerdicts::State DeviceTestVerdicts::state(Kind kind) const
{
    if (!m_found[kind])
        return NotTested;
    return m_answer[kind] ? Good : Fault;
}

bool DeviceTestVerdicts::allGood() const
{
    for (int kind = 0; kind < KindCount; ++kind) {
        if (state(Kind(kind)) != Good)
            return false;
    }
    return true;
}

QString DeviceTestVerdicts::iconPath(State state)
{
    switch (state) {
    case Good:
        return QStringLiteral(":/image/setting/icon_Good.png");
    case Fault:
        return QStringLiteral(":/image/setting/icon_Fault.png");
    default:
        return QStringLiteral(":/image/setting/icon_Untested.png");
    }
}
