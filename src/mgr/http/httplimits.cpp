/*
 * Looks up each limit in the start-up configuration on every call and passes it through one shared
 * check for positive values. Only the reply size is capped as well.
 */
#include "mgr/http/httplimits.h"

#include "utility/startupconfig.h"

#include <QString>

namespace {

qint64 positiveOr(qint64 value, qint64 defaultValue)
{
    return value > 0 ? value : defaultValue;
}

} // namespace

qint64 HttpLimits::maxReplyBytes()
{
    const qint64 value
        = positiveOr(StartupConfig::int64Value(QStringLiteral("http/max_reply_bytes"), kDefaultMaxReplyBytes),
            kDefaultMaxReplyBytes);
    // A setting of 2 GiB therefore gives 1 GiB, while -5 has already become the default of 8 MiB
    // and passes unchanged.
    return qMin(value, kMaxReplyBytesCeiling);
}

qint64 HttpLimits::maxDownloadBytes()
{
    return positiveOr(
        StartupConfig::int64Value(QStringLiteral("http/max_download_bytes"), kDefaultMaxDownloadBytes),
        kDefaultMaxDownloadBytes);
}

qint64 HttpLimits::maxImageBytes()
{
    return positiveOr(
        StartupConfig::int64Value(QStringLiteral("http/max_image_bytes"), kDefaultMaxImageBytes),
        kDefaultMaxImageBytes);
}

int HttpLimits::stallTimeoutMs()
{
    return static_cast<int>(
        positiveOr(StartupConfig::intValue(QStringLiteral("http/stall_timeout_ms"), kDefaultStallTimeoutMs),
            kDefaultStallTimeoutMs));
}
