/*
 * Builds the message and the server record of a chat line and checks picture addresses and size
 * limits. It keeps no state: each call works from its arguments or asks StartupConfig anew. An
 * uploaded picture's address goes through the same isWebAddress() test that is offered for
 * received ones.
 */
#include "session/chatlines.h"

#include "biz/httpapi/entity/httpentity.h"
#include "biz/httpapi/entity/webentity.h"
#include "mgr/http/httplogmask.h"
#include "utility/jsonutil.h"
#include "utility/logtext.h"
#include "utility/startupconfig.h"

#include <QUrl>
#include <QtDebug>

TextMessage ChatLines::textMessage(const UserInfo& own, const QString& classId, const QString& text)
{
    TextMessage message;
    message.nickname = own.nickname;
    message.classid = classId;
    message.content = text;
    return message;
}

ChatContent ChatLines::record(
    const QString& content, const QString& classId, IMMsgType type, const UserInfo& own)
{
    ChatContent chat;
    chat.content = content;
    chat.class_id = classId;
    // Stored as the enum's decimal number, so renumbering IMMsgType would change what the records
    // mean.
    chat.msg_type = QString::number(static_cast<int>(type));
    chat.user_id = own.uid;
    chat.user_type = own.userType == 1 ? QStringLiteral("2") : QStringLiteral("1");
    return chat;
}

bool ChatLines::uploadedPictureUrl(const QString& response, QString* url)
{
    HttpEntity<chatPicUrlInfo> reply;
    if (!fromJson(response, reply)) {
        qCritical("chat picture upload: the reply is not readable, the picture is not sent");
        return false;
    }
    if (!isWebAddress(reply.data.url)) {
        qCritical("chat picture upload: the reply holds no http(s) address (%s), the picture is not sent",
            qUtf8Printable(LogText::cut(HttpLogMask::maskUrl(reply.data.url))));
        return false;
    }
    if (url)
        *url = reply.data.url;
    return true;
}

bool ChatLines::isWebAddress(const QString& url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

int ChatLines::maxLineChars()
{
    const int value = StartupConfig::intValue(QStringLiteral("chat/max_line_chars"), kDefaultMaxLineChars);
    return value > 0 ? value : kDefaultMaxLineChars;
}

bool ChatLines::isTooLong(const QString& text)
{
    // QString counts UTF-16 units, so an emoji outside the basic plane counts as two. With the
    // default limit, 2000 units pass and 2001 do not.
    return text.size() > maxLineChars();
}

int ChatLines::maxRows()
{
    const int value = StartupConfig::intValue(QStringLiteral("chat/max_rows"), kDefaultMaxRows);
    return value > 0 ? value : kDefaultMaxRows;
}
