#pragma once

#include <QThread>

class AgoraIMSdk;

// Runs the signalling SDK's network loop for its owner.
class AgoraNetworkThread : public QThread
{
    Q_OBJECT
public:
    explicit AgoraNetworkThread(AgoraIMSdk* owner);

protected:
    void run() override;

private:
    AgoraIMSdk* m_owner;
};
