#include "session/classtileevents.h"

#include "live/kxany.h"
#include "live/zoliveutils.h"
#include "utility/translatelanguage.h"
#include "utility/userlist.h"

#include <QVariantMap>
#include <QtDebug>

namespace {
QString text(const char* key)
{
    return Translatelanguage::instance()->getText(QLatin1String(key));
}

bool is(const QString& name, const char* event)
{
    return name == QLatin1String(event);
}
} // namespace

QStringList ClassTileEvents::liveEventNames()
{
    return {QLatin1String(ZoLiveEvent::JoinSuccess), QLatin1String(ZoLiveEvent::JoinFail),
        QLatin1String(ZoLiveEvent::VolumeChange), QLatin1String(ZoLiveEvent::RequestChannelKey),
        QLatin1String(ZoLiveEvent::NetworkQuality), QLatin1String(ZoLiveEvent::DeviceChange)};
}

ClassLiveOutcome ClassTileEvents::onLiveEvent(const QString& name, const KxAny& payload, UserList& members)
{
    ClassLiveOutcome outcome;
    try {
        if (is(name, ZoLiveEvent::JoinSuccess)) {
            const QString uid = kxAnyCast<QVariantMap>(payload).value(QStringLiteral("uid")).toString();
            members.setIsInChannel(uid, true);
            outcome.action = ClassLiveOutcome::Tile;
            outcome.tile.uid = uid;
            outcome.tile.inChannel = true;
            outcome.tile.videoMuted = members.getIsMuteVideo(uid);
            outcome.tile.alertText = QString();
            outcome.tile.refreshToolButtons = true;
        } else if (is(name, ZoLiveEvent::JoinFail)) {
            outcome.error = kxAnyCast<ZoLiveError>(payload);
            outcome.action = ClassLiveOutcome::JoinFailed;
        } else if (is(name, ZoLiveEvent::VolumeChange)) {
            const QVariantMap map = kxAnyCast<QVariantMap>(payload);
            outcome.action = ClassLiveOutcome::Tile;
            outcome.tile.uid = map.value(QStringLiteral("uid")).toString();
            outcome.tile.volumeLevel = map.value(QStringLiteral("volume")).toInt();
        } else if (is(name, ZoLiveEvent::RequestChannelKey)) {
            outcome.action = ClassLiveOutcome::RenewKey;
        } else if (is(name, ZoLiveEvent::NetworkQuality)) {
            outcome.quality = kxAnyCast<int>(payload);
            outcome.action = ClassLiveOutcome::NetworkQuality;
        }
    } catch (const KxBadCast& error) {
        qWarning().noquote() << QStringLiteral("live event %1 with a payload of another kind: %2")
                                    .arg(name, QLatin1String(error.what()));
        return ClassLiveOutcome();
    }
    return outcome;
}

TileUpdate ClassTileEvents::userJoined(const QString& uid)
{
    TileUpdate tile;
    tile.uid = uid;
    tile.videoMuted = false;
    tile.inChannel = true;
    tile.alertText = QString();
    tile.refreshToolButtons = true;
    return tile;
}

TileUpdate ClassTileEvents::userLeft(const QString& uid, const QString& nickname)
{
    TileUpdate tile;
    tile.uid = uid;
    tile.inChannel = false;
    tile.videoMuted = true;
    tile.alertText = nickname + text("alreadyleftclassroom");
    tile.leaveBigVideo = true;
    tile.refreshToolButtons = true;
    return tile;
}

TileUpdate ClassTileEvents::videoMuteChanged(const QString& uid, bool mute, const UserList& members)
{
    TileUpdate tile;
    tile.uid = uid;
    tile.videoMuted = mute;
    if (!mute)
        tile.alertText = QString();
    else if (members.getIsInChannel(uid))
        tile.alertText = text("cameraNotOpen");
    return tile;
}

TileUpdate ClassTileEvents::enterMode(const QString& uid, const QString& ownUid, const UserList& members)
{
    TileUpdate tile;
    tile.uid = uid;
    const bool muted = members.getIsMuteVideo(uid);
    const bool present = members.getIsInChannel(uid) || (!uid.isEmpty() && uid == ownUid);
    if (!present) {
        tile.videoMuted = true;
        tile.alertText = text("notcomingyet");
    } else if (muted) {
        tile.videoMuted = true;
        tile.alertText = text("cameraNotOpen");
    } else {
        tile.videoMuted = false;
        tile.alertText = QString();
    }
    tile.cameraButtonChecked = muted;
    return tile;
}

QString ClassTileEvents::alertFor(
    const QString& uid, const QString& alert, const QString& ownUid, bool ownHasCamera)
{
    const bool ownWithoutCamera = alert.isEmpty() && !uid.isEmpty() && uid == ownUid && !ownHasCamera;
    return ownWithoutCamera ? text("notpluggedcameradevice") : alert;
}
