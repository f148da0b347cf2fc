#pragma once

#include "live/kxeventdispatcher.h"

// The live engine's event dispatcher: every live event (stream messages, device changes, joins,
// network state) is raised here and reaches its handlers on the GUI thread.
class ZoLiveUtils : public KxEventDispatcher
{
    Q_OBJECT
public:
    ZoLiveUtils();
    ~ZoLiveUtils() override;

    // The one dispatcher, made on first use and deleted at process exit.
    static ZoLiveUtils* instance();
    // True while the dispatcher exists; objects that outlive it check this before removing their
    // handles at exit.
    static bool exists();
};

// Event names raised on the dispatcher.
namespace ZoLiveEvent {
inline const char* const StreamMessage = "ZOLIVE_STREAM_MESSAGE";
} // namespace ZoLiveEvent
