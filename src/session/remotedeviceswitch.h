#pragma once

#include "mgr/message/devicemsg.h"
#include "mgr/message/messageentity.h"

#include <QObject>
#include <functional>

// The teacher's remote device switch (message SwitchDevice): a switch addressed to the signed-in
// user by the lesson's teacher is carried out kDelayMs after it arrives. Every accepted message
// starts its own wait, and each wait that ends applies the payload accepted last. A message for
// another member, or from anyone but the teacher, changes nothing. The waits belong to this object:
// once it is destroyed, no pending switch happens.
class RemoteDeviceSwitch : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDelayMs = 5000;

    // Runs fire once, delayMs later. The default is a single-shot coarse timer of this object.
    using Scheduler = std::function<void(int delayMs, std::function<void()> fire)>;

    explicit RemoteDeviceSwitch(QObject* parent = nullptr);

    // For tests: waits that a test ends itself.
    void setScheduler(Scheduler scheduler);

    // The first step: true when the message was accepted and its wait started.
    bool receive(const ImMsgInfo& info, const SwitchDevice& payload);
    // The payload accepted last (empty before the first).
    const SwitchDevice& lastPayload() const { return m_last; }

signals:
    // A wait ended: switch to this payload's device.
    void signal_switchDevice(const SwitchDevice& payload);

private:
    void schedule();

    Scheduler m_scheduler;
    SwitchDevice m_last;
};
