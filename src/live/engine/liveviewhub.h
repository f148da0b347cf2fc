#pragma once

#include "live/izolivevideoview.h"

#include <QHash>
#include <QObject>
#include <QSet>

// Which view shows whom: the own camera under a local uid (the own user id, or the device preview's
// uid) and each member under its uid. Frames arrive on the GUI thread and go to the views bound to
// their source. One view shows one user; uid 0 is no user.
class LiveViewHub : public QObject
{
    Q_OBJECT
public:
    explicit LiveViewHub(unsigned previewUid, QObject* parent = nullptr);

    // A null view unbinds the uid's view (which is cleared); false when refused (uid 0).
    bool bindLocal(IZoLiveVideoView* view, unsigned uid);
    bool bindRemote(IZoLiveVideoView* view, unsigned uid);
    // The view is going away: forgets it without calling it.
    void forget(IZoLiveVideoView* view);
    // Clears and unbinds every view.
    void unbindAll();

    // Own views other than the preview get no frames (and are cleared) while muted.
    void setLocalMuted(bool muted);
    bool hasLocalViews() const; // other than the preview
    bool hasPreview() const;

    void deliverLocal(const ZoLiveVideoFramePtr& frame);
    void deliverRemote(unsigned uid, const ZoLiveVideoFramePtr& frame);
    // The camera stopped, or the member left: their views are cleared.
    void clearLocal();
    void clearRemote(unsigned uid);
    // The channel was left: every member's view is cleared (and stays set up).
    void clearRemoteAll();

    int localFrameCount() const { return m_localFrames; }

    // The size pictures of `source` size are best made at for the views that show them: the
    // member's view, or the largest of the own views that get pictures; a thumbnail for nobody.
    QSize remoteTarget(unsigned uid, const QSize& source) const;
    QSize localTarget(const QSize& source) const;

private:
    bool bind(QHash<unsigned, IZoLiveVideoView*>& map, IZoLiveVideoView* view, unsigned uid);
    void unbindView(IZoLiveVideoView* view);

    unsigned m_previewUid;
    QHash<unsigned, IZoLiveVideoView*> m_local;
    QHash<unsigned, IZoLiveVideoView*> m_remote;
    QSet<unsigned> m_remoteSeen; // members whose first picture came (logged once)
    bool m_localMuted = false;
    int m_localFrames = 0;
};
