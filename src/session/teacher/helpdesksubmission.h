#pragma once

#include "mgr/message/chatmsg.h"

#include <QString>
#include <QVector>

// The teacher's problem report without its form: the issue categories, the checks before a report
// goes out, the send on the MQTT server topic (message 610) and the one report waiting for its
// delivery result, recognised by the token its publish returned. GUI thread only.
class HelpdeskSubmission
{
public:
    struct Category
    {
        QString name;
        int tag = 0;
    };
    // "Audio" 1, "Camera" 2, "Network" 3, "Material" 4, "Platform" 5, "Other" 6, in this order.
    static const QVector<Category>& categories();

    enum class Outcome
    {
        NoCategory, // nothing sent: no category ticked
        NoUser, // nothing sent: no member ticked
        Refused, // the MQTT client refused the message at once
        Pending, // sent; the delivery result follows
    };

    // Checks the ticks, then sends the report of the lesson classId from senderUid. The screenshot
    // address goes along when it is not empty. A report sent while another is pending replaces it.
    Outcome submit(const QString& classId, const QVector<int>& tags, const QVector<HelpdeskUser>& users,
        const QString& description, const QString& screenshotUrl, const QString& senderUid);

    // The token of the report waiting for its result; -1 when none.
    int pendingToken() const { return m_pendingToken; }
    // True when token is the pending report's; that report is then no longer pending. Results for
    // other tokens (other messages of the MQTT client) change nothing.
    bool settle(int token);

private:
    int m_pendingToken = -1;
};
