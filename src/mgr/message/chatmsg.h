#pragma once

#include "mgr/message/payloadcodec.h"

#include <QJsonArray>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

// Payloads of the chat messages (1, 2) and of the help-desk report (610).

// 1: one typed chat line.
struct TextMessage
{
    QString nickname;
    QString classid;
    QString content;

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("nickname", self.nickname);
        visit("classid", self.classid);
        visit("content", self.content);
    }
};

// 2: a chat picture stored at `url`; `type` is the last four characters of the local file's path.
struct ImageMessage
{
    QString nickname;
    QString classid;
    QString type;
    QString url;
    QString md5;
    QString backurl;
    QString to;

    // The picture message the chat panel sends after the upload of `localPath` stored it at `url`;
    // md5, backurl and to stay empty.
    static ImageMessage forUploadedPicture(
        const QString& nickname, const QString& classId, const QString& localPath, const QString& url);

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("nickname", self.nickname);
        visit("classid", self.classid);
        visit("type", self.type);
        visit("url", self.url);
        visit("md5", self.md5);
        visit("backurl", self.backurl);
        visit("to", self.to);
    }
};

// A member a help-desk report concerns.
struct HelpdeskUser
{
    QString uid;
    int userType = 0; // 1 student, 2 teacher

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("uid", self.uid);
        visit("userType", self.userType);
    }
};

// 610: a problem report for the operator, sent only to the MQTT server topic.
struct HelpdeskTeacherEntiry
{
    QString classid;
    QVector<HelpdeskUser> users;
    QVector<int> issueTags; // 1 Audio, 2 Camera, 3 Network, 4 Material, 5 Platform, 6 Other
    QString description;
    QStringList descriptionImages;

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("classid", self.classid);
        visit("users", self.users);
        visit("issueTags", self.issueTags);
        visit("description", self.description);
        visit("descriptionImages", self.descriptionImages);
    }
};

PAYLOAD_CODEC_DECLARE(TextMessage)
PAYLOAD_CODEC_DECLARE(ImageMessage)
PAYLOAD_CODEC_DECLARE(HelpdeskUser)
PAYLOAD_CODEC_DECLARE(HelpdeskTeacherEntiry)

namespace JsonUtil {
QJsonArray helpdeskUserListToJson(const QVector<HelpdeskUser>& list);
// Absent value: untouched; otherwise replaced by one fresh record per array element.
void helpdeskUserListFromJson(const QJsonValue& value, QVector<HelpdeskUser>& out);
} // namespace JsonUtil

Q_DECLARE_METATYPE(TextMessage)
Q_DECLARE_METATYPE(ImageMessage)
Q_DECLARE_METATYPE(HelpdeskTeacherEntiry)
