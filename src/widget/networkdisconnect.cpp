/*
 * Brings two sources of network status together in slot_networkStatusChangeed, which shows or
 * hides the strip. The live engine's event passes through onLiveEvent, which unpacks the bool,
 * while the signalling service is connected to the slot directly. The engine's handler is
 * registered in the constructor and has to be removed by hand in the destructor; Qt drops the
 * other connection itself.
 */
#include "widget/networkdisconnect.h"

#include "biz/im/agora/agoraimsdk.h"
#include "live/zoliveutils.h"
#include "mgr/singleton.h"
#include "ui_networkdisconnect.h"

#include <QtDebug>

NetworkDisconnect::NetworkDisconnect(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::NetworkDisconnect)
{
    ui->setupUi(this);
    ZoLiveUtils::instance()->registEventHandle(
        QLatin1String(ZoLiveEvent::NetworkStatus), &NetworkDisconnect::onLiveEvent, this);
    connect(Singleton<AgoraIMSdk>::instance(), &AgoraIMSdk::signal_networkStatusChanged, this,
        &NetworkDisconnect::slot_networkStatusChangeed);
}

NetworkDisconnect::~NetworkDisconnect()
{
    if (ZoLiveUtils::exists()) {
        // Name, method and object must match the registration in the constructor.
        ZoLiveUtils::instance()->removeEventHandle(
            QLatin1String(ZoLiveEvent::NetworkStatus), &NetworkDisconnect::onLiveEvent, this);
    }
    delete ui;
}

void NetworkDisconnect::onLiveEvent(const QString& name, const KxAny& payload)
{
    if (name != QLatin1String(ZoLiveEvent::NetworkStatus))
        return;
    bool connected = false;
    try {
        // The cast throws when the payload holds another type; the strip then keeps the state of
        // the last report.
        connected = kxAnyCast<bool>(payload);
    } catch (const KxBadCast& error) {
        qWarning().noquote() << QStringLiteral("network status with a payload of another kind: %1")
                                    .arg(QLatin1String(error.what()));
        return;
    }
    slot_networkStatusChangeed(connected);
}

void NetworkDisconnect::slot_networkStatusChangeed(bool isConnected)
{
    qInfo("network status changed, connected:%d", isConnected ? 1 : 0);
    setVisible(!isConnected);
}
