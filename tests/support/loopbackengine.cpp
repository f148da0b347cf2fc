/*
 * Records each stream message and hands it back to the program's own event dispatcher, so a sender
 * sees its message arrive without a network.
 */
#include "support/loopbackengine.h"

#include "live/zoliveutils.h"

#include <QMetaObject>
#include <QVariantMap>

void LoopbackRtcEngine::sendStreamMessage(
    const QString& targetUid, const QString& message, const QString& uuid)
{
    sent.append(Sent {targetUid, message, uuid});
    QVariantMap map;
    map.insert(QStringLiteral("message"), message);
    map.insert(QStringLiteral("uid"), targetUid);
    map.insert(QStringLiteral("uuid"), uuid);
    ZoLiveUtils* dispatcher = ZoLiveUtils::instance();
    // The lambda holds its own copy of the map because it runs after this function has returned.
    QMetaObject::invokeMethod(
        dispatcher,
        [dispatcher, map] {
            dispatcher->dispatchEvent(QLatin1String(ZoLiveEvent::StreamMessage), KxAny(map));
        },
        Qt::QueuedConnection);
}
