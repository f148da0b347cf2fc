#pragma once

#include "mgr/http/baseentity.h"

#include <QObject>
#include <QPointer>
#include <QString>

class NetWorkReplyHolder;

// The handle of one call to the operator's JSON API, wrapping the transfer's NetWorkReplyHolder.
// A reply is a success only when its "errorCode" is 200; any other code, a reply that is not JSON
// and every transport failure arrive as signal_onFailure with a BaseEntity. Orders seen by a
// receiver:
//   errorCode 200: signal_onStart, signal_onRawSuccess, signal_onSuccess, signal_onFinish
//   other code / not JSON: signal_onStart, signal_onRawSuccess, signal_onFailure(entity read),
//     signal_onFinish
//   transport failure: signal_onStart, signal_onFailure(negated code, "failed"), signal_onFinish
//   time-out: signal_onStart, signal_onFailure(-4, "failed"), later signal_onAbort
//   abort: later signal_onAbort (after signal_onStart if that was already delivered)
// The handle is a child of the receiver, so an unfinished request dies with the window that asked.
class EntityNetworkReplyHolder : public QObject
{
    Q_OBJECT
public:
    // holder may be null when no request could be made: the handle then reports signal_onStart,
    // signal_onFailure(-99, "failed") and signal_onFinish through the event queue.
    EntityNetworkReplyHolder(QObject* receiver, NetWorkReplyHolder* holder);
    ~EntityNetworkReplyHolder() override;

    // Aborts the wrapped request; only signal_onAbort follows.
    void abort();
    // When true the handle deletes itself once its request has ended: after signal_onFinish, or
    // after signal_onAbort for a request that timed out or was aborted.
    void setAutoDelete(bool autoDelete);
    // The reply is a credential as a whole (login, class information...): it never reaches a log.
    void setResponseCarriesCredentials(bool carriesCredentials);
    // The request URL, empty without a wrapped handle.
    QString getUrl() const;

signals:
    void signal_onStart();
    void signal_onFinish();
    void signal_onRawSuccess(QString response);
    void signal_onSuccess(QString response);
    void signal_onFailure(BaseEntity baseEntity);
    void signal_onAbort();

public slots:
    void slot_onStart();
    void slot_onFinish();
    void slot_onSuccess(QString response);
    void slot_onFailure(int errorCode);
    void slot_onAbort();

protected:
    // For handles that deliver by themselves (the canned responses): no transfer, and no failure
    // report for the missing one.
    struct NoTransfer
    {
    };
    EntityNetworkReplyHolder(QObject* receiver, NoTransfer);

private:
    void scheduleAutoDelete();

    NetWorkReplyHolder* m_holder = nullptr;
    bool m_autoDelete = false;
};
