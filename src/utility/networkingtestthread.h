#pragma once

#include "biz/httpapi/baseapis.h"

#include <QMetaType>
#include <QPointer>
#include <QThread>

class EntityNetworkReplyHolder;

// Measures one network line: sends the line's test request at once (from the constructing thread,
// normally the GUI thread) and reports a delay level 0 (below 300 ms), 1 (300 to 599 ms) or 2 (600
// ms and more) through signal_currentNetworkDelay. A failed attempt is written to the action log
// and retried up to three times; after the last failure the test ends without a signal.
//
// The requests, handles and slots all live on the constructing thread; the thread's own event loop
// only keeps the object's thread running until the test ends. Destroying a running test stops the
// loop and waits for it, and ends any request in flight.
Q_DECLARE_METATYPE(NETLINK_TYPE)

class NetworkingTestThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int kAttemptTimeoutMs = 2000;
    static constexpr int kMaxRetries = 3;

    NetworkingTestThread(NETLINK_TYPE netLink, QObject* parent);
    ~NetworkingTestThread() override;

    // The level of an answer handled `elapsedMs` after its attempt was sent.
    static int delayLevel(qint64 elapsedMs);

    NETLINK_TYPE netLink() const { return m_netLink; }
    int retryCount() const { return m_retryCount; }
    // True once the test has ended with a level or after its last failed attempt.
    bool isTestFinished() const { return m_testFinished; }

signals:
    void signal_currentNetworkDelay(NETLINK_TYPE _netLink, int signalNum);

public slots:
    void slot_onNetworkingTestStart();
    void slot_onNetworkingTestFinish();
    void slot_onNetworkingTestSuccess(QString response);
    void slot_onNetworkingTestFailure();

protected:
    void run() override;

private:
    void startTest();
    void endTest();

    NETLINK_TYPE m_netLink;
    int m_timeoutMs = kAttemptTimeoutMs;
    int m_retryCount = 0;
    qint64 m_sentTimestamp = 0;
    qint64 m_receivedTimestamp = 0;
    QPointer<EntityNetworkReplyHolder> m_holder;
    bool m_testFinished = false;
};
