#pragma once

#include "biz/httpapi/studentapis.h"
#include "mgr/message/chatmsg.h"
#include "mgr/message/immsgtype.h"
#include "utility/userlist.h"

#include <QString>

// What the chat panel sends and stores for one line, and the checks of what it reads from outside:
// the upload reply of a picture and the picture address of a received message.
class ChatLines
{
public:
    // The Text (1) payload of a typed line.
    static TextMessage textMessage(const UserInfo& own, const QString& classId, const QString& text);
    // The record stored on the server for a sent line: content is the text or the picture's address,
    // msg_type "1" or "2"; user_type is "2" for a student (userType 1), "1" otherwise.
    static ChatContent record(
        const QString& content, const QString& classId, IMMsgType type, const UserInfo& own);
    // The address of an uploaded picture from the upload's reply; false (logged) when the reply is
    // not JSON or holds no http(s) address, in which case nothing may be sent.
    static bool uploadedPictureUrl(const QString& response, QString* url);
    // True for an http or https address with a host: the only picture addresses taken from a
    // received message (never a local path, "file:" or another scheme).
    static bool isWebAddress(const QString& url);

    // The longest chat line, in characters: "chat/max_line_chars" of the start-up configuration
    // (StartupConfig), default 2000; a value of 0 or less, or not a number, gives the default. A
    // longer line is refused before it is sent and dropped when it is received.
    static constexpr int kDefaultMaxLineChars = 2000;
    static int maxLineChars();
    static bool isTooLong(const QString& text);
    // The rows the chat panel keeps: "chat/max_rows", default 500; past it the oldest rows go
    // (every line is stored on the server). Each row is a widget, and adding one costs the list
    // time in proportion to its rows.
    static constexpr int kDefaultMaxRows = 500;
    static int maxRows();
};
