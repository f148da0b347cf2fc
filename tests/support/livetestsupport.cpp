/*
 * Helpers for tests of live events and audio: one turns an event payload into JSON, one writes a
 * sine tone as a WAV file, and a recorder keeps the events it is registered for. The recorder
 * appends events in order of arrival, and its queries filter that one list anew on each call, so
 * they can be repeated while events still come in.
 */
#include "support/livetestsupport.h"

#include "live/zoliveerror.h"
#include "live/zoliveutils.h"

#include <QFile>
#include <QJsonObject>
#include <QtEndian>
#include <cmath>

QJsonValue LiveTestSupport::payloadJson(const KxAny& payload)
{
    // The type is compared exactly, with no conversion: an unsigned number, for instance, is not
    // taken as int and ends as "?".
    if (payload.isEmpty())
        return QJsonValue();
    if (payload.type() == typeid(QString))
        return kxAnyCast<QString>(payload);
    if (payload.type() == typeid(int))
        return kxAnyCast<int>(payload);
    if (payload.type() == typeid(bool))
        return kxAnyCast<bool>(payload);
    if (payload.type() == typeid(QVariantMap))
        return QJsonObject::fromVariantMap(kxAnyCast<QVariantMap>(payload));
    if (payload.type() == typeid(ZoLiveError)) {
        const ZoLiveError error = kxAnyCast<ZoLiveError>(payload);
        return QJsonObject {{"code", error.code}, {"message", error.message}};
    }
    return QStringLiteral("?");
}

bool LiveTestSupport::writeToneWav(const QString& path, int milliseconds, int frequency)
{
    constexpr int kRate = 48000;
    // For 1000 ms this gives 48000 samples, hence 96000 bytes of data.
    const int samples = kRate * milliseconds / 1000;
    QByteArray data;
    data.reserve(samples * 2);
    for (int i = 0; i < samples; ++i) {
        // The peak of 12000 stays well inside the 16-bit range, so the cast cannot overflow.
        const qint16 value = qint16(std::lround(12000.0 * std::sin(2.0 * M_PI * frequency * i / kRate)));
        // WAV stores numbers low byte first, whatever the byte order of the machine.
        const quint16 little = qToLittleEndian(quint16(value));
        data.append(reinterpret_cast<const char*>(&little), 2);
    }
    auto u32 = [](quint32 v) {
        const quint32 little = qToLittleEndian(v);
        return QByteArray(reinterpret_cast<const char*>(&little), 4);
    };
    auto u16 = [](quint16 v) {
        const quint16 little = qToLittleEndian(v);
        return QByteArray(reinterpret_cast<const char*>(&little), 2);
    };
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, plus the samples.
    QByteArray wav = "RIFF" + u32(quint32(36 + data.size())) + "WAVE";
    // In order: chunk size 16, PCM, one channel, sample rate, 96000 bytes per second, 2 bytes per
    // sample frame, 16 bits per sample.
    wav += "fmt " + u32(16) + u16(1) + u16(1) + u32(kRate) + u32(kRate * 2) + u16(2) + u16(16);
    wav += "data" + u32(quint32(data.size())) + data;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

LiveEventRecorder::LiveEventRecorder(const QStringList& names)
    : m_names(names)
{
    for (const QString& name : m_names)
        ZoLiveUtils::instance()->registEventHandle(name, &LiveEventRecorder::onEvent, this);
}

LiveEventRecorder::~LiveEventRecorder()
{
    // The registration holds a pointer to this object, so it must be removed with the same name,
    // method and object before the object is gone.
    for (const QString& name : m_names)
        ZoLiveUtils::instance()->removeEventHandle(name, &LiveEventRecorder::onEvent, this);
}

void LiveEventRecorder::onEvent(const QString& name, const KxAny& payload)
{
    m_events.append(Event {name, payload});
}

int LiveEventRecorder::count(const QString& name) const
{
    return int(events(name).size());
}

QVector<LiveEventRecorder::Event> LiveEventRecorder::events(const QString& name) const
{
    QVector<Event> found;
    for (const Event& event : m_events) {
        if (event.name == name)
            found.append(event);
    }
    return found;
}

QVector<int> LiveEventRecorder::volumes(const QString& uid) const
{
    QVector<int> found;
    for (const Event& event : events(QLatin1String(ZoLiveEvent::VolumeChange))) {
        const QVariantMap map = kxAnyCast<QVariantMap>(event.payload);
        // A map without "uid" yields an empty string here, which is how the default argument finds
        // those events.
        if (map.value(QStringLiteral("uid")).toString() == uid)
            found.append(map.value(QStringLiteral("volume")).toInt());
    }
    return found;
}
