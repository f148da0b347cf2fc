#include "live/liveengine.h"

#include "live/liveenginemodule.h"
#include "live/zoliveutils.h"
#include "platform/modulelibrary.h"

#include <QtDebug>

namespace {
struct EngineSlot
{
    bool asked = false;
    LiveEngine* engine = nullptr;
    QString error;
};

EngineSlot& engineSlot()
{
    static EngineSlot slot;
    return slot;
}
} // namespace

LiveEngine::~LiveEngine()
{
    // The module's engine goes at process exit; views destroyed after it find no engine.
    EngineSlot& slot = engineSlot();
    if (slot.engine == this)
        slot.engine = nullptr;
}

LiveEngine* LiveEngine::instance()
{
    EngineSlot& slot = engineSlot();
    if (slot.asked)
        return slot.engine;
    slot.asked = true;
    // The engine raises its events on the dispatcher: made first, it is deleted after the engine
    // at exit.
    ZoLiveUtils::instance();
    const auto entry = reinterpret_cast<LiveEngineEntry>(
        ModuleLibrary::resolve(QString::fromLatin1(kLiveModuleName), kLiveEngineSymbol, &slot.error));
    if (entry)
        slot.engine = entry();
    if (!slot.engine) {
        if (slot.error.isEmpty())
            slot.error = QStringLiteral("the live module made no engine");
        qCritical().noquote() << "live engine unavailable, the lesson goes on without sound and video:"
                              << slot.error;
        return nullptr;
    }
    qInfo("live engine module loaded");
    return slot.engine;
}

QString LiveEngine::loadError()
{
    return engineSlot().error;
}

void LiveEngine::forgetView(IZoLiveVideoView* view)
{
    if (LiveEngine* engine = engineSlot().engine)
        engine->detachView(view);
}
