/*
 * Times one request on a network line and turns the elapsed time into a coarse level. The
 * constructor sends the request straight away, while run() only keeps an event loop going; the
 * signals of the reply handle drive the rest. Success emits the level and ends the test, failure
 * sends a new attempt until the retries are used up. Both outcomes finish in endTest(), which sets
 * the finished flag and stops the loop.
 */
#include "utility/networkingtestthread.h"

#include "biz/httpapi/studentapis.h"
#include "mgr/actionlog.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/singleton.h"

#include <QDateTime>
#include <QtDebug>

NetworkingTestThread::NetworkingTestThread(NETLINK_TYPE netLink, QObject* parent)
    : QThread(parent)
    , m_netLink(netLink)
{
    // Queued delivery of the signal's argument needs the type registered by name; the static does
    // this once per process.
    static const int registered = qRegisterMetaType<NETLINK_TYPE>("NETLINK_TYPE");
    Q_UNUSED(registered)
    startTest();
}

NetworkingTestThread::~NetworkingTestThread()
{
    // A QThread destroyed while its loop runs ends the process: stop the loop first.
    quit();
    wait();
}

int NetworkingTestThread::delayLevel(qint64 elapsedMs)
{
    // The times come from the wall clock, so a clock set back during an attempt can give a
    // negative difference.
    if (elapsedMs < 0)
        return 0;
    // Integer division makes the bands: 299 / 300 = 0, 599 / 300 = 1, 600 / 300 = 2, and 5000 /
    // 300 = 16 is capped to 2.
    return static_cast<int>(qMin<qint64>(elapsedMs / 300, 2));
}

void NetworkingTestThread::run()
{
    exec();
}

void NetworkingTestThread::startTest()
{
    if (m_holder) {
        // The handle of the previous attempt has ended; it goes now rather than with this object.
        m_holder->disconnect(this);
        // Deferred, because a retry is started from a slot that a signal of this very handle is
        // still running.
        m_holder->deleteLater();
    }
    m_holder = Singleton<StudentApis>::instance()->networkingTest(this, m_netLink, m_timeoutMs);
    // Taken anew for each attempt, so time lost in failed attempts stays out of the level.
    m_sentTimestamp = QDateTime::currentMSecsSinceEpoch();
    connect(m_holder, &EntityNetworkReplyHolder::signal_onStart, this,
        &NetworkingTestThread::slot_onNetworkingTestStart);
    connect(m_holder, &EntityNetworkReplyHolder::signal_onFinish, this,
        &NetworkingTestThread::slot_onNetworkingTestFinish);
    connect(m_holder, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &NetworkingTestThread::slot_onNetworkingTestSuccess);
    connect(m_holder, &EntityNetworkReplyHolder::signal_onFailure, this,
        &NetworkingTestThread::slot_onNetworkingTestFailure);
}

void NetworkingTestThread::endTest()
{
    m_testFinished = true;
    quit();
}

void NetworkingTestThread::slot_onNetworkingTestStart()
{
    qInfo("slot_onNetworkingTestStart...");
}

void NetworkingTestThread::slot_onNetworkingTestFinish()
{
    qInfo("slot_onNetworkingTestFinish...");
}

void NetworkingTestThread::slot_onNetworkingTestSuccess(QString response)
{
    Q_UNUSED(response)
    m_receivedTimestamp = QDateTime::currentMSecsSinceEpoch();
    const int level = delayLevel(m_receivedTimestamp - m_sentTimestamp);
    emit signal_currentNetworkDelay(m_netLink, level);
    qInfo("currentNetLik:%d, reciveTimestamp:%lld, sentTimestamp:%lld", static_cast<int>(m_netLink),
        m_receivedTimestamp, m_sentTimestamp);
    endTest();
}

void NetworkingTestThread::slot_onNetworkingTestFailure()
{
    qWarning("slot_onNetworkingTestFailure...");
    ActionLog::instance()->ErrorInfo(QStringLiteral("networking_test_failure"),
        QStringLiteral("{currentNetLink:%1, URL:%2}")
            .arg(static_cast<int>(m_netLink))
            .arg(BaseApis::getServerBaseUrl(m_netLink, false)));
    // Three retries after the first attempt make four requests at most; the fourth failure falls
    // through to endTest().
    if (m_retryCount < kMaxRetries) {
        startTest();
        ++m_retryCount;
        return;
    }
    endTest();
}
