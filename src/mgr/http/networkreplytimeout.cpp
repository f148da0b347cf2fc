/*
 * Two watchdogs for a network transfer: one sets a single deadline for the whole run, the other
 * limits how long the transfer may stay silent. Both only emit a signal; ending the transfer is
 * left to whoever is connected. A timer is created only when the reply is running at construction,
 * so for a null or finished reply the object stays idle, and with a null reply it has no parent to
 * delete it.
 */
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
    // The deadline timer is not stopped when the transfer finishes, so it can still fire on a
    // finished reply that has not been deleted yet.
    if (m_reply && m_reply->isRunning()) {
        qInfo("timeout:reply is running, really timeout");
        emit timeout();
    }
}

NetworkReplyStallTimeout::NetworkReplyStallTimeout(QNetworkReply* reply, int msec)
    : QObject(reply)
    , m_reply(reply)
    , m_msec(msec)
{
    if (!reply || !reply->isRunning() || msec <= 0)
        return;
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &NetworkReplyStallTimeout::onTimeout);
    connect(reply, &QNetworkReply::metaDataChanged, this, &NetworkReplyStallTimeout::restart);
    connect(reply, &QNetworkReply::readyRead, this, &NetworkReplyStallTimeout::restart);
    connect(reply, &QNetworkReply::downloadProgress, this, &NetworkReplyStallTimeout::restart);
    connect(reply, &QNetworkReply::uploadProgress, this, &NetworkReplyStallTimeout::restart);
    connect(reply, &QNetworkReply::finished, m_timer, &QTimer::stop);
    m_timer->start(msec);
}

void NetworkReplyStallTimeout::restart()
{
    // Starting a running timer begins the full interval again: with 30000 ms, a chunk arriving at
    // 20000 moves the expiry to 50000.
    if (m_timer)
        m_timer->start(m_msec);
}

void NetworkReplyStallTimeout::onTimeout()
{
    if (m_reply && m_reply->isRunning()) {
        qCritical("timeout:nothing moved on the transfer for %d ms", m_msec);
        emit stalled();
    }
}
