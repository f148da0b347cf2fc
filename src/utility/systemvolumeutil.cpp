#include "utility/systemvolumeutil.h"

#include "platform/modulelibrary.h"
#include "platform/systemvolumesource.h"

#include <QtDebug>
#include <QtGlobal>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {
// Each step of a read waits at most this long for the sound server.
constexpr int kReadTimeoutMs = 2000;
} // namespace

int SystemVolumeUtil::getSystemVolume()
{
    QString error;
    const auto entry = reinterpret_cast<SystemVolumeSourceEntry>(
        ModuleLibrary::resolve(QString::fromLatin1(kVolumeModuleName), kSystemVolumeSourceSymbol, &error));
    if (!entry) {
        qWarning().noquote() << "system volume unavailable:" << error;
        return kFallbackVolume;
    }
    const std::unique_ptr<SystemVolumeSource> source(entry(kReadTimeoutMs));
    return getSystemVolume(*source);
}

int SystemVolumeUtil::getSystemVolume(SystemVolumeSource& source)
{
    double scalar = 0.0;
    int errorCode = 0;
    if (!source.readMasterVolume(scalar, errorCode) || !std::isfinite(scalar)) {
        std::printf("error %d occurred\n", -errorCode);
        std::fflush(stdout);
        return kFallbackVolume;
    }
    // A sound server may amplify beyond its normal volume; the percentage stops at 100.
    const int volume = static_cast<int>(std::lround(qBound(0.0, scalar, 1.0) * 100.0));
    std::printf("current system volume: %d\n", volume);
    std::fflush(stdout);
    return volume;
}
