#pragma once

#include <QObject>
#include <QPointer>

class QNetworkReply;
class QTimer;

// The time-out of one transfer. A child of the transfer, so it dies with it. When its single-shot
// timer fires while the transfer is still running, it emits timeout(); a transfer that ended in time
// is left alone.
class NetworkReplyTimeout : public QObject
{
    Q_OBJECT
public:
    NetworkReplyTimeout(QNetworkReply* reply, const int msec);

signals:
    void timeout();

public slots:
    void onTimeout();

private:
    QPointer<QNetworkReply> m_reply;
    QTimer* m_timer = nullptr;
};

// The stall time-out of one transfer, a child of the transfer like NetworkReplyTimeout. Its timer
// starts again whenever something moves on the transfer (headers, body bytes in, body bytes out);
// when it runs out while the transfer is still running, it emits stalled(). So a transfer without
// a time-out of its own still ends when its server falls silent, while a long, slow transfer that
// keeps moving is left alone.
class NetworkReplyStallTimeout : public QObject
{
    Q_OBJECT
public:
    NetworkReplyStallTimeout(QNetworkReply* reply, int msec);

signals:
    void stalled();

private:
    void restart();
    void onTimeout();

    QPointer<QNetworkReply> m_reply;
    QTimer* m_timer = nullptr;
    int m_msec = 0;
};
