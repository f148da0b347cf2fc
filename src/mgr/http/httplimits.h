#pragma once

#include <QtGlobal>

// Bounds on what one HTTP transfer may take, from the start-up configuration (StartupConfig: the
// environment, then "norvale.ini", then the default), read when a transfer starts:
//
//   http/max_reply_bytes      the body of an API reply kept in memory; default 8 MiB, at most 1 GiB
//   http/max_download_bytes   a downloaded file; default 2 GiB
//   http/max_image_bytes      a downloaded picture (chat pictures, avatars); default 32 MiB
//   http/stall_timeout_ms     a transfer on which no byte moves (either way) for this long fails
//                             with the time-out code; default 60000
//
// A value of 0 or less, or one that is not a number, gives the default.
class HttpLimits
{
public:
    static constexpr qint64 kDefaultMaxReplyBytes = 8 * 1024 * 1024;
    static constexpr qint64 kMaxReplyBytesCeiling = 1024 * 1024 * 1024; // one text in memory
    static constexpr qint64 kDefaultMaxDownloadBytes = 2LL * 1024 * 1024 * 1024;
    static constexpr qint64 kDefaultMaxImageBytes = 32LL * 1024 * 1024;
    static constexpr int kDefaultStallTimeoutMs = 60000;
    // What the toolkit may hold of a body that its handle has not read yet: past it, the toolkit
    // stops reading from the connection until the handle has taken the data.
    static constexpr qint64 kReadBufferBytes = 1024 * 1024;

    static qint64 maxReplyBytes();
    static qint64 maxDownloadBytes();
    static qint64 maxImageBytes();
    static int stallTimeoutMs();
};
