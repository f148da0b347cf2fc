/*
 * Accepts a device switch message and announces it after a delay. receive checks the addressee,
 * then the sender, stores the payload in m_last and starts a wait through schedule. The switching
 * itself is left to whoever is connected to signal_switchDevice.
 */
#include "session/remotedeviceswitch.h"

#include "biz/im/imtext.h"
#include "mgr/globalcurrentuser.h"
#include "mgr/message/memberordercheck.h"
#include "mgr/singleton.h"
#include "utility/userlist.h"

#include <QPointer>
#include <QTimer>
#include <QtDebug>

RemoteDeviceSwitch::RemoteDeviceSwitch(QObject* parent)
    : QObject(parent)
{
}

void RemoteDeviceSwitch::setScheduler(Scheduler scheduler)
{
    m_scheduler = std::move(scheduler);
}

bool RemoteDeviceSwitch::receive(const ImMsgInfo& info, const SwitchDevice& payload)
{
    const QString ownUid = Singleton<GlobalCurrentUser>::instance()->getUserId();
    // Without the test for an empty own id, a payload with an empty uid would match while no user
    // id is set.
    if (ownUid.isEmpty() || payload.uid != ownUid)
        return false;
    if (!MemberOrderCheck::isFromTeacher(info)) {
        qWarning().noquote() << "<switchDevice> refused: the sender is not the lesson's teacher, sender:"
                             << ImText::cut(info.uid);
        return false;
    }
    m_last = payload;
    qInfo().noquote() << QStringLiteral("<switchDevice> slot_receiveSwitchDevice, strJsoin:")
            + ImText::cut(compactJsonText(toJsonValue(m_last)));
    schedule();
    return true;
}

void RemoteDeviceSwitch::schedule()
{
    QPointer<RemoteDeviceSwitch> self(this);
    // The payload is read when the wait ends. With A accepted at 0 s and B at 3 s, the signals at
    // about 5 s and 8 s both carry B. A supplied scheduler may outlive this object; the QPointer
    // is then null and nothing is emitted.
    auto fire = [self] {
        if (self)
            emit self->signal_switchDevice(self->m_last);
    };
    if (m_scheduler) {
        m_scheduler(kDelayMs, fire);
        return;
    }
    // A timer of this object: it ends, unfired, with it.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::CoarseTimer);
    connect(timer, &QTimer::timeout, this, [timer, fire] {
        // Deletion is deferred because the timer is still emitting the signal that runs this
        // lambda.
        timer->deleteLater();
        fire();
    });
    timer->start(kDelayMs);
}
