/*
 * Maps user ids to video views, in one table for local pictures and one for remote ones, and
 * passes frames on to them. Binding keeps each view under at most one uid across both tables, and
 * delivery looks the view up anew for every frame. The target methods work out from the bound
 * views which picture size is worth producing. The hub does not own the views, so forget() must be
 * called before a bound view is destroyed.
 */
#include "live/engine/liveviewhub.h"

#include "live/engine/liveenginelog.h"
#include "live/engine/liveviewsize.h"

LiveViewHub::LiveViewHub(unsigned previewUid, QObject* parent)
    : QObject(parent)
    , m_previewUid(previewUid)
{
}

bool LiveViewHub::bindLocal(IZoLiveVideoView* view, unsigned uid)
{
    return bind(m_local, view, uid);
}

bool LiveViewHub::bindRemote(IZoLiveVideoView* view, unsigned uid)
{
    return bind(m_remote, view, uid);
}

bool LiveViewHub::bind(QHash<unsigned, IZoLiveVideoView*>& map, IZoLiveVideoView* view, unsigned uid)
{
    if (uid == 0) {
        LiveEngineLog::warning(QStringLiteral("views: uid 0 is no user, the view is refused"));
        return false;
    }
    IZoLiveVideoView* old = map.value(uid);
    // Binding the same view again keeps its picture instead of clearing it.
    if (old == view && view)
        return true;
    if (old) {
        // Removed before clear(), so a call back into the hub already sees the new state.
        map.remove(uid);
        old->clear();
    }
    // A null view only detaches the one bound before.
    if (!view)
        return true;
    // Example: a view bound locally to 5 and now bound remotely to 7 loses its local entry, and
    // its old picture is cleared.
    unbindView(view);
    view->clear();
    map.insert(uid, view);
    return true;
}

void LiveViewHub::unbindView(IZoLiveVideoView* view)
{
    for (auto* map : {&m_local, &m_remote}) {
        for (auto it = map->begin(); it != map->end();) {
            if (it.value() == view)
                it = map->erase(it);
            else
                ++it;
        }
    }
}

// Leaves the view itself uncalled, unlike the other ways of detaching.
void LiveViewHub::forget(IZoLiveVideoView* view)
{
    unbindView(view);
}

void LiveViewHub::unbindAll()
{
    // Copied first, so the tables are already empty when the views are told.
    const auto views = m_local.values() + m_remote.values();
    m_local.clear();
    m_remote.clear();
    for (IZoLiveVideoView* view : views)
        view->clear();
}

// The preview keeps its picture. Unmuting restores nothing itself: the views fill with the next
// frame delivered.
void LiveViewHub::setLocalMuted(bool muted)
{
    m_localMuted = muted;
    if (!muted)
        return;
    for (auto it = m_local.cbegin(); it != m_local.cend(); ++it) {
        if (it.key() != m_previewUid)
            it.value()->clear();
    }
}

bool LiveViewHub::hasLocalViews() const
{
    for (auto it = m_local.cbegin(); it != m_local.cend(); ++it) {
        if (it.key() != m_previewUid)
            return true;
    }
    return false;
}

bool LiveViewHub::hasPreview() const
{
    return m_local.contains(m_previewUid);
}

void LiveViewHub::deliverLocal(const ZoLiveVideoFramePtr& frame)
{
    // Counts frames while muted as well.
    ++m_localFrames;
    // A view may detach others from its onFrame: walk a copy.
    const auto views = m_local;
    for (auto it = views.cbegin(); it != views.cend(); ++it) {
        if (m_localMuted && it.key() != m_previewUid)
            continue;
        // The copy may name a view that was detached, or even destroyed, during this loop; only
        // one still bound is called.
        if (m_local.value(it.key()) == it.value())
            it.value()->onFrame(frame);
    }
}

void LiveViewHub::deliverRemote(unsigned uid, const ZoLiveVideoFramePtr& frame)
{
    IZoLiveVideoView* view = m_remote.value(uid);
    // The first picture of a member, and whether a view showed it, tell where pictures stop.
    if (!m_remoteSeen.contains(uid)) {
        m_remoteSeen.insert(uid);
        LiveEngineLog::info(QStringLiteral("views: first picture of %1 %2")
                                .arg(uid)
                                .arg(view ? QStringLiteral("shown") : QStringLiteral("has no view yet")));
    }
    if (view)
        view->onFrame(frame);
}

void LiveViewHub::clearLocal()
{
    // A copy, in case a view changes its binding from clear().
    const auto views = m_local.values();
    for (IZoLiveVideoView* view : views)
        view->clear();
}

// The binding stays, so later frames show again, and the next one is logged as a first picture.
void LiveViewHub::clearRemote(unsigned uid)
{
    m_remoteSeen.remove(uid);
    if (IZoLiveVideoView* view = m_remote.value(uid))
        view->clear();
}

void LiveViewHub::clearRemoteAll()
{
    m_remoteSeen.clear();
    const auto views = m_remote.values();
    for (IZoLiveVideoView* view : views)
        view->clear();
}

QSize LiveViewHub::remoteTarget(unsigned uid, const QSize& source) const
{
    const IZoLiveVideoView* view = m_remote.value(uid);
    if (!view)
        return LiveViewSize::idle(source);
    return LiveViewSize::forView(source, view->getRenderSize(), view->getRenderMode());
}

QSize LiveViewHub::localTarget(const QSize& source) const
{
    // One local picture serves all views, so the largest wish by area wins: 320x180 and 640x360
    // give 640x360. Views that are muted do not count.
    QSize largest;
    for (auto it = m_local.cbegin(); it != m_local.cend(); ++it) {
        if (m_localMuted && it.key() != m_previewUid)
            continue;
        const QSize wanted
            = LiveViewSize::forView(source, it.value()->getRenderSize(), it.value()->getRenderMode());
        // Multiplied in 64 bits, so large sizes cannot overflow an int.
        if (!largest.isValid()
            || qint64(wanted.width()) * wanted.height() > qint64(largest.width()) * largest.height())
            largest = wanted;
    }
    return largest.isValid() ? largest : LiveViewSize::idle(source);
}
