#include "session/classkeyrenewal.h"

#include "biz/httpapi/entity/classinfoentity.h"
#include "biz/httpapi/entity/httpentity.h"
#include "utility/jsonutil.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

bool ClassKeyRenewal::readReply(const QString& response, AgoraInfo& keys)
{
    HttpEntity<AgoraInfo> reply;
    // A reply without a "data" record would blank the keys that still work.
    const QJsonDocument document = QJsonDocument::fromJson(response.toUtf8());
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
