#pragma once

#include "biz/httpapi/entity/classinfoentity.h"
#include "mgr/http/baseentity.h"

#include <QObject>
#include <QPointer>
#include <QString>

class EntityNetworkReplyHolder;

// The lesson's channel keys renewed by the server ("/PcClass/updateSdkSig"): the reply replaces the
// signalling, media and recording keys and their expiry. The new signalling key serves the next
// signalling relogin; the live engine is not told (it asked for the renewal). One request at a
// time: a renewal asked for while another runs replaces it, and the earlier one is never heard of.
class ClassKeyRenewal : public QObject
{
    Q_OBJECT
public:
    explicit ClassKeyRenewal(QObject* parent = nullptr);
    ~ClassKeyRenewal() override;

    // Reads the reply text into keys; false, keys unchanged and the failure logged (never the
    // text: it carries the keys), when it is not a reply of that kind.
    static bool readReply(const QString& response, AgoraInfo& keys);

    // Asks for new keys of the lesson classId for the user uid; keys are the lesson's keys now
    // (those the reply leaves out stay).
    void renew(const QString& uid, const QString& classId, const AgoraInfo& keys);
    bool isRunning() const { return !m_reply.isNull(); }

signals:
    // The lesson's keys with the new ones in place.
    void signal_renewed(const AgoraInfo& keys);
    // The server refused or the request failed (a reply that is no keys is only logged).
    void signal_failed(const BaseEntity& failure);

private:
    QPointer<EntityNetworkReplyHolder> m_reply;
    AgoraInfo m_keys;
};
