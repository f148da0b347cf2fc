/*
 * Decides whether a member's picture is the local camera's or comes over the channel, and sets the
 * view up in the live engine to match. The decision in VideoViewTarget::of needs two uid texts and
 * no engine; attach supplies the signed-in user's uid and acts on the answer. The uid is checked
 * before the engine is asked for, so a bad uid is logged as such even while no engine exists.
 */
#include "session/videoviewtarget.h"

#include "biz/im/imtext.h"
#include "live/liveengine.h"
#include "mgr/globalcurrentuser.h"
#include "mgr/singleton.h"
#include "mgr/zostrovamgr.h"

#include <QtDebug>

VideoViewTarget VideoViewTarget::of(const QString& memberUid, const QString& ownUid)
{
    VideoViewTarget target;
    bool ok = false;
    const unsigned uid = memberUid.toUInt(&ok, 10);
    // Empty text, letters and numbers above 4294967295 fail to parse; "0" parses but is refused as
    // well.
    if (!ok || uid == 0)
        return target;
    target.uid = uid;
    // The texts are compared, not the numbers: "007" against an own uid of "7" gives Remote with
    // uid 7.
    target.kind = memberUid == ownUid ? Local : Remote;
    return target;
}

bool VideoViewTarget::attach(IZoLiveVideoView* view, const QString& memberUid)
{
    const VideoViewTarget target = of(memberUid, Singleton<GlobalCurrentUser>::instance()->getUserId());
    if (target.kind == None) {
        qCritical().noquote() << "setupVideoView: the member's uid is not a user number of the live engine:"
                              << ImText::cut(memberUid);
        return false;
    }
    LiveEngine* engine = ZoStrovaMgr::instance()->engine();
    if (!engine) {
        qWarning() << "setupVideoView: no live engine yet, uid:" << target.uid;
        return false;
    }
    qInfo("setupVideoView %s uid:%u view:%p", target.kind == Local ? "local" : "remote", target.uid,
        static_cast<void*>(view));
    if (target.kind == Local)
        engine->setupLocalVideo(view, target.uid);
    else
        engine->setupRemoteVideo(view, target.uid);
    return true;
}
