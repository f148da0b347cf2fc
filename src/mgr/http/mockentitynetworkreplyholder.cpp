/*
 * Keeps a copy of a canned response and emits its body from a timer, with no network transfer
 * behind it.
 */
#include "mgr/http/mockentitynetworkreplyholder.h"

#include <QTimer>
#include <QtDebug>

MockEntityNetworkReplyHolder::MockEntityNetworkReplyHolder(
    QObject* receiver, const MockHttpResponse& response)
    : EntityNetworkReplyHolder(receiver, NoTransfer())
    , m_response(response)
{
    // Even a delay of 0 waits for the event loop, so the creator can still connect its slots.
    QTimer::singleShot(qMax(0, response.delay), this, &MockEntityNetworkReplyHolder::slot_onMockHttpResponse);
}

void MockEntityNetworkReplyHolder::slot_onMockHttpResponse()
{
    qInfo("mock response delivered, size:%d", static_cast<int>(m_response.body.size()));
    emit signal_onSuccess(m_response.body);
}
