/*
 * Requests new channel keys and merges them into the caller's set. renew() keeps a copy of that
 * set in m_keys while the request runs; on success readReply() overwrites the key fields and the
 * expiry, and signal_renewed hands out the whole set, its other fields unchanged. m_reply
 * identifies the current request.
 */
#include "session/classkeyrenewal.h"

#include "biz/httpapi/entity/httpentity.h"
#include "biz/httpapi/studentapis.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/singleton.h"
#include "utility/jsonutil.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

ClassKeyRenewal::ClassKeyRenewal(QObject* parent)
    : QObject(parent)
{
}

ClassKeyRenewal::~ClassKeyRenewal() = default;

bool ClassKeyRenewal::readReply(const QString& response, AgoraInfo& keys)
{
    HttpEntity<AgoraInfo> reply;
    // A reply without a "data" record would blank the keys that still work.
    const QJsonDocument document = QJsonDocument::fromJson(response.toUtf8());
    // Both tests come before the first assignment, so a refused reply leaves keys whole. One whose
    // "data" is null or a list fails the isObject() test even if fromJson() accepts it.
    if (!fromJson(response, reply) || !document.object().value(QStringLiteral("data")).isObject()) {
        qCritical("from json to AgoraInfo failed");
        return false;
    }
    keys.sig_key = reply.data.sig_key;
    keys.media_key = reply.data.media_key;
    keys.record_key = reply.data.record_key;
    keys.expired_time = reply.data.expired_time;
    return true;
}

void ClassKeyRenewal::renew(const QString& uid, const QString& classId, const AgoraInfo& keys)
{
    if (m_reply) {
        EntityNetworkReplyHolder* earlier = m_reply;
        // Forgotten and disconnected before the abort, which might otherwise report a failure for
        // a request that has been replaced.
        m_reply.clear();
        earlier->disconnect(this);
        earlier->abort();
    }
    m_keys = keys;
    EntityNetworkReplyHolder* reply = Singleton<StudentApis>::instance()->updateSdkSig(this, uid, classId);
    m_reply = reply;
    reply->setAutoDelete(true);
    connect(
        reply, &EntityNetworkReplyHolder::signal_onStart, this, [] { qInfo("slot_onStart_updateSdkSig"); });
    connect(reply, &EntityNetworkReplyHolder::signal_onFinish, this, [this, reply] {
        qInfo("slot_onFinish_updateSdkSig");
        // Clears the pointer only for its own request, so isRunning() keeps describing the latest
        // one.
        if (m_reply == reply)
            m_reply.clear();
    });
    connect(reply, &EntityNetworkReplyHolder::signal_onSuccess, this, [this](const QString& response) {
        qInfo("slot_onSuccess_updateSdkSig");
        if (readReply(response, m_keys)) // a reply that is no keys is logged there and changes nothing
            emit signal_renewed(m_keys);
    });
    connect(reply, &EntityNetworkReplyHolder::signal_onFailure, this, [this](const BaseEntity& failure) {
        qCritical().noquote() << QStringLiteral("updateSdkSig failured, errCode:%1, errMsg:%2")
                                     .arg(failure.errorCode)
                                     .arg(failure.errorMsg);
        emit signal_failed(failure);
    });
}
