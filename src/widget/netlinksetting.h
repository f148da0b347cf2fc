#pragma once

#include "biz/httpapi/baseapis.h"
#include "utility/widget/basemainwidget.h"

#include <QPointer>
#include <QString>

class NetworkingTestThread;
class QLabel;

namespace Ui {
class NetLinkSetting;
}

// The network line chooser of the login window: measures the four lines at once, shows one signal
// icon per line (strong under 300 ms, weak under 600 ms, bad from 600 ms; no signal until a line
// answers) and on OK makes the chosen line the one every later request of the process uses. The
// choice is not stored. The probes are stopped and waited for before the dialog goes.
class NetLinkSetting : public BaseMainWidget
{
    Q_OBJECT
public:
    static constexpr int kLines = 4;

    explicit NetLinkSetting(QWidget* parent = nullptr);
    ~NetLinkSetting() override;

    // The icon style of a delay level (0 strong, 1 weak, 2 bad); the no-signal style for anything else.
    static QString signalStyle(int level);
    static QString noSignalStyle();

    NETLINK_TYPE chosenLine() const { return m_chosenLine; }
    // The icon label of a line (0 to 3), null for any other.
    QLabel* signalLabel(int line) const;
    // The probe of a line, null before the probes start or after they were stopped.
    NetworkingTestThread* probe(int line) const;

    // Shows the dialog application-modal over the window of `over` (centred on it), starts the probes
    // after 2 ms and returns when it has closed.
    static void runModal(QWidget* over);

public slots:
    void on_radioButton_1_clicked();
    void on_radioButton_2_clicked();
    void on_radioButton_3_clicked();
    void on_radioButton_4_clicked();
    void on_pushButton_clicked();
    void on_pushButtonCancel_clicked();
    void on_closePushButton_clicked();
    void slot_updateNetSignalStrength();
    void slot_currentNetworkDelay(NETLINK_TYPE _netLink, int signalNum);

private:
    // Tells every probe to quit and waits for each thread to end; the probes then go.
    void stopProbes();

    Ui::NetLinkSetting* ui;
    NETLINK_TYPE m_chosenLine;
    QPointer<NetworkingTestThread> m_probes[kLines];
};
