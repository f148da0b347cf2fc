#include "mgr/http/networkreplytimeout.h"

#include <QNetworkReply>
#include <QTimer>
#include <QtDebug>

NetworkReplyTimeout::NetworkReplyTimeout(QNetworkReply* reply, const int msec)
    : QObject(reply)
    , m_reply(reply)
{
    qInfo("timeout:init msec:%d", msec);
    if (reply && reply->isRunning()) {
        qInfo("timeout:start timer");
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        // A coarse timer may fire up to 5% early; a time-out must never cut a request short.
        m_timer->setTimerType(Qt::PreciseTimer);
        connect(m_timer, &QTimer::timeout, this, &NetworkReplyTimeout::onTimeout);
        m_timer->start(msec);
    }
}

void NetworkReplyTimeout::onTimeout()
{
    qInfo("timeout:onTimeout");
    if (m_reply && m_reply->isRunning()) {
        qInfo("timeout:reply is running, really timeout");
        emit timeout();
    }
}
