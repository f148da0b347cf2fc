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
