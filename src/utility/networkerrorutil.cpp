/*
 * Turns a numeric network reply code into text, first from a small fixed table and otherwise by
 * asking Qt's meta-object system for the enumerator's name.
 */
#include "utility/networkerrorutil.h"

#include <QMetaEnum>
#include <QNetworkReply>

QString NetworkErrorUtil::errorName(int code)
{
    if (code < 1 || code > 499)
        return QString();
    const QMetaEnum metaEnum = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    // A number without an enumerator, such as 100, gives null here, which becomes an empty string.
    const char* key = metaEnum.valueToKey(code);
    return key ? QString::fromLatin1(key) : QString();
}

QString NetworkErrorUtil::errorText(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("连接被拒绝");
    case 2:
        return QStringLiteral("远程主机关闭");
    case 3:
        return QStringLiteral("无法连接服务器");
    case 4:
        return QStringLiteral("连接超时");
    case 5:
        return QStringLiteral("操作被取消");
    default:
        return errorName(code);
    }
}
