/*
 * Runs AgoraIMSdk::runNetworkThread() on a thread of its own, which ends when that returns.
 */
#include "biz/im/agora/agoranetworkthread.h"

#include "biz/im/agora/agoraimsdk.h"

AgoraNetworkThread::AgoraNetworkThread(AgoraIMSdk* owner)
    : m_owner(owner)
{
    setObjectName(QStringLiteral("AgoraNetworkThread"));
}

void AgoraNetworkThread::run()
{
    m_owner->runNetworkThread();
}
