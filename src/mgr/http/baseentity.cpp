/*
 * Fills a code and message from a reply's JSON, and registers the type with Qt at program start so
 * that queued signals can carry it.
 */
#include "mgr/http/baseentity.h"

#include "utility/jsonutil.h"

namespace {
const int kBaseEntityTypeId = qRegisterMetaType<BaseEntity>("BaseEntity");
}

BaseEntity::BaseEntity(int code, const QString& message)
    : errorCode(code)
    , errorMsg(message)
{
    Q_UNUSED(kBaseEntityTypeId)
}

QString BaseEntity::toString() const
{
    // The message is inserted last, so a "%1" inside it stays plain text.
    return QStringLiteral("errorCode:%1, errorMsg:%2").arg(errorCode).arg(errorMsg);
}

void BaseEntity::readJson(const QJsonObject& object)
{
    JsonUtil::readInt(object.value(QStringLiteral("errorCode")), errorCode);
    JsonUtil::readString(object.value(QStringLiteral("errorMsg")), errorMsg);
}
