#pragma once

#include <QWidget>

class KxAny;

namespace Ui {
class NetworkDisconnect;
}

// The red "Network disconnect!" strip across the top of the class page. It shows itself while the
// network is down and hides itself when it is back, as reported by either source: the live engine's
// "ZOLIVE_NETWORK_STATUS" event (payload: connected, a bool) and the signalling service's
// signal_networkStatusChanged. The latest report decides. Its owner lays it out and hides it at the
// start.
class NetworkDisconnect : public QWidget
{
    Q_OBJECT
public:
    explicit NetworkDisconnect(QWidget* parent = nullptr);
    ~NetworkDisconnect() override;

    // The live engine's network status; a payload that is not a bool is logged and changes nothing.
    void onLiveEvent(const QString& name, const KxAny& payload);

public slots:
    void slot_networkStatusChangeed(bool isConnected);

private:
    Ui::NetworkDisconnect* ui;
};
