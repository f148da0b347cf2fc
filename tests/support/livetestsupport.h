#pragma once

#include "live/kxany.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

// Helpers of the live engine's tests.
namespace LiveTestSupport {
// Writes a WAV file (16-bit PCM, mono, 48 kHz) of a sine tone; false when it cannot be written.
bool writeToneWav(const QString& path, int milliseconds, int frequency = 440);
// A live event's payload as JSON, as the helper programs report it: text, number, flag, map, or an
// error as {code, message}; null when empty, "?" for any other kind.
QJsonValue payloadJson(const KxAny& payload);
} // namespace LiveTestSupport

// Records the live events of some names raised on ZoLiveUtils while it exists.
class LiveEventRecorder
{
public:
    struct Event
    {
        QString name;
        KxAny payload;
    };

    explicit LiveEventRecorder(const QStringList& names);
    ~LiveEventRecorder();
    LiveEventRecorder(const LiveEventRecorder&) = delete;
    LiveEventRecorder& operator=(const LiveEventRecorder&) = delete;

    void onEvent(const QString& name, const KxAny& payload);

    int count(const QString& name) const;
    QVector<Event> events(const QString& name) const;
    void clear() { m_events.clear(); }
    // The "volume" of the "ZOLIVE_VOLUME_CHANGE" events whose "uid" is uid (empty: those without one).
    QVector<int> volumes(const QString& uid = QString()) const;

private:
    QStringList m_names;
    QVector<Event> m_events;
};
