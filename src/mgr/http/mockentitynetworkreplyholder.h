#pragma once

#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/http/mockhttpresponsemgr.h"

// An API handle that delivers a canned response: after the response's delay it emits
// signal_onSuccess(body) once, whatever the body holds. It never emits start, raw success, failure,
// finish or abort. A child of the receiver, like every API handle.
class MockEntityNetworkReplyHolder : public EntityNetworkReplyHolder
{
    Q_OBJECT
public:
    MockEntityNetworkReplyHolder(QObject* receiver, const MockHttpResponse& response);

public slots:
    void slot_onMockHttpResponse();

private:
    MockHttpResponse m_response;
};
