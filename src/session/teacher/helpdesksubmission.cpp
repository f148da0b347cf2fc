/*
 * Checks and sends the teacher's problem report and keeps track of the one report still waiting
 * for delivery. submit stores the token that the send returned, and settle later compares incoming
 * delivery tokens with it. A negative token stands for nothing pending, in the stored field as
 * well as in the send's answer.
 */
#include "session/teacher/helpdesksubmission.h"

#include "mgr/actionlog.h"
#include "mgr/message/helpdeskreport.h"
#include "mgr/message/immsgtype.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "utility/logtext.h"

#include <QtDebug>

const QVector<HelpdeskSubmission::Category>& HelpdeskSubmission::categories()
{
    static const QVector<Category> list {
        {QStringLiteral("Audio"), HelpdeskReport::IssueTag_Audio},
        {QStringLiteral("Camera"), HelpdeskReport::IssueTag_Camera},
        {QStringLiteral("Network"), HelpdeskReport::IssueTag_Network},
        {QStringLiteral("Material"), HelpdeskReport::IssueTag_Material},
        {QStringLiteral("Platform"), HelpdeskReport::IssueTag_Platform},
        {QStringLiteral("Other"), HelpdeskReport::IssueTag_Other},
    };
    return list;
}

HelpdeskSubmission::Outcome HelpdeskSubmission::submit(const QString& classId, const QVector<int>& tags,
    const QVector<HelpdeskUser>& users, const QString& description, const QString& screenshotUrl,
    const QString& senderUid)
{
    // Categories are tested before users, so a form with neither gives NoCategory. Both early
    // returns leave an earlier pending report untouched.
    if (tags.isEmpty())
        return Outcome::NoCategory;
    if (users.isEmpty())
        return Outcome::NoUser;
    ActionLog::instance()->ClickInfo(QStringLiteral("click_helpdesk_submit"),
        QStringLiteral("{description:%1}").arg(LogText::cut(description)));
    const HelpdeskTeacherEntiry report
        = HelpdeskReport::buildTeacherReport(classId, users, tags, description, screenshotUrl);
    // This overwrites the token of an earlier report, whose result settle will then no longer
    // recognise, even when the new send is refused.
    m_pendingToken
        = Singleton<SendAndReceiveMsg>::instance()->sendToMqttServer(report, IMMsgType::Helpdesk, senderUid);
    if (m_pendingToken < 0) {
        qInfo("submit helpdesk information failure! token:%d", m_pendingToken);
        m_pendingToken = -1;
        return Outcome::Refused;
    }
    return Outcome::Pending;
}

bool HelpdeskSubmission::settle(int token)
{
    // The sign test is needed because an idle object holds -1, and a result carrying -1 would
    // otherwise match it.
    if (m_pendingToken < 0 || token != m_pendingToken)
        return false;
    m_pendingToken = -1;
    return true;
}
