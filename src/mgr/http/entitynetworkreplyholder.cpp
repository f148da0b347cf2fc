/*
 * Sits between a transfer and the object that asked for it, and decides from the JSON body whether
 * a delivered reply counts as a success. The transfer's signals enter through the slots and leave
 * as this object's own signals, with transport errors turned into a BaseEntity. The handle owns
 * the transfer and deletes it in its destructor. Receivers may delete the handle inside a signal,
 * so slots that go on after emitting check a QPointer to themselves first.
 */
#include "mgr/http/entitynetworkreplyholder.h"

#include "mgr/actionlog.h"
#include "mgr/http/httplogmask.h"
#include "mgr/http/networkreplyholder.h"
#include "utility/jsonutil.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkReply>
#include <QtDebug>

namespace {

QString pointerText(const void* pointer)
{
    return QString::number(reinterpret_cast<quintptr>(pointer), 16);
}

} // namespace

EntityNetworkReplyHolder::EntityNetworkReplyHolder(QObject* receiver, NetWorkReplyHolder* holder)
    : QObject(receiver)
    , m_holder(holder)
{
    if (!m_holder) {
        // A caller that got no transfer must still hear how its request ended.
        qCritical("network reply:EntityNetworkReplyHolder without a request");
        m_holder = NetWorkReplyHolder::createFailed(
            QString(), -static_cast<int>(QNetworkReply::UnknownNetworkError));
    }
    // All five signals are connected here, also for the substitute made above, so a missing
    // request reaches the receiver by the same path as a real one.
    connect(m_holder, &NetWorkReplyHolder::signal_onStart, this, &EntityNetworkReplyHolder::slot_onStart);
    connect(m_holder, &NetWorkReplyHolder::signal_onFinish, this, &EntityNetworkReplyHolder::slot_onFinish);
    connect(m_holder, &NetWorkReplyHolder::signal_onSuccess, this, &EntityNetworkReplyHolder::slot_onSuccess);
    connect(m_holder, &NetWorkReplyHolder::signal_onFailure, this, &EntityNetworkReplyHolder::slot_onFailure);
    connect(m_holder, &NetWorkReplyHolder::signal_onAbort, this, &EntityNetworkReplyHolder::slot_onAbort);
}

// Leaves m_holder null, which is why the other methods test it: abort() then does nothing and
// getUrl() is empty.
EntityNetworkReplyHolder::EntityNetworkReplyHolder(QObject* receiver, NoTransfer)
    : QObject(receiver)
{
}

EntityNetworkReplyHolder::~EntityNetworkReplyHolder()
{
    qInfo("network reply:EntityNetworkReplyHolder dies");
    if (m_holder) {
        qInfo("network reply:NetWorkReplyHolder dies in entity");
        // m_holder is a plain pointer, so nothing else may delete the transfer while this handle
        // lives.
        delete m_holder;
        m_holder = nullptr;
    }
}

void EntityNetworkReplyHolder::abort()
{
    if (m_holder)
        m_holder->setShouldAbort(true);
}

// Read only after the receiver's directly connected slots for finish or abort have run, so they
// can still change it.
void EntityNetworkReplyHolder::setAutoDelete(bool autoDelete)
{
    m_autoDelete = autoDelete;
}

void EntityNetworkReplyHolder::setResponseCarriesCredentials(bool carriesCredentials)
{
    if (m_holder)
        m_holder->setResponseCarriesCredentials(carriesCredentials);
}

QString EntityNetworkReplyHolder::getUrl() const
{
    return m_holder ? m_holder->getUrl() : QString();
}

void EntityNetworkReplyHolder::slot_onStart()
{
    emit signal_onStart();
}

void EntityNetworkReplyHolder::slot_onSuccess(QString response)
{
    // A receiver may delete or abort the handle from inside any of its signals.
    const QPointer<EntityNetworkReplyHolder> self(this);
    emit signal_onRawSuccess(response);
    // Stops here when the receiver deleted or aborted the handle during the raw signal; an aborted
    // request must not go on to report a result.
    if (!self || (m_holder && m_holder->isAborted()))
        return;
    const bool credentialReply = m_holder && m_holder->responseCarriesCredentials();
    BaseEntity entity;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(response.toUtf8(), &error);
    const bool parsed = error.error == QJsonParseError::NoError;
    if (parsed)
        entity.readJson(document.isObject() ? document.object() : QJsonObject());
    else
        JsonUtil::logParseError(error, response, credentialReply);
    if (parsed && entity.errorCode == 200) {
        emit signal_onSuccess(response);
        return;
    }
    // A refusal in JSON form is kept with its secret members masked; other text of a reply that is
    // a credential as a whole is left out.
    ActionLog::instance()->ErrorInfo(
        getFailureActionName(getUrl()), HttpLogMask::maskResponseText(response, credentialReply && !parsed));
    emit signal_onFailure(entity);
}

void EntityNetworkReplyHolder::slot_onFailure(int errorCode)
{
    emit signal_onFailure(BaseEntity(errorCode, QStringLiteral("failed")));
}

void EntityNetworkReplyHolder::slot_onFinish()
{
    const QPointer<EntityNetworkReplyHolder> self(this);
    emit signal_onFinish();
    if (self && m_autoDelete)
        scheduleAutoDelete();
}

void EntityNetworkReplyHolder::slot_onAbort()
{
    const QPointer<EntityNetworkReplyHolder> self(this);
    emit signal_onAbort();
    if (!self)
        return;
    // An aborted or timed-out request never finishes; a handle nobody holds must still go.
    if (m_autoDelete)
        scheduleAutoDelete();
}

void EntityNetworkReplyHolder::scheduleAutoDelete()
{
    qInfo("autodeleted, this:%s", qUtf8Printable(pointerText(this)));
    // Deferred, because this runs inside a signal of m_holder, which the destructor deletes.
    deleteLater();
}
