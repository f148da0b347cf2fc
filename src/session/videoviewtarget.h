#pragma once

#include <QString>

class IZoLiveVideoView;

// Where a member's picture comes from: the own camera for the signed-in user, the channel for
// everyone else, by the member's uid read as an unsigned decimal number.
struct VideoViewTarget
{
    enum Kind
    {
        None, // no usable uid: nothing is attached
        Local,
        Remote,
    };

    Kind kind = None;
    unsigned uid = 0;

    // The target of a member's uid when the signed-in user's uid is ownUid (exact comparison). A uid
    // that is not a positive decimal number gives None: the engine's user 0 is nobody.
    static VideoViewTarget of(const QString& memberUid, const QString& ownUid);

    // Sets view (null detaches) up in the live engine for the member of memberUid, as the signed-in
    // user's own picture or as a channel member's; false, with a log line, when nothing was set up
    // (no usable uid, or no engine yet).
    static bool attach(IZoLiveVideoView* view, const QString& memberUid);
};
