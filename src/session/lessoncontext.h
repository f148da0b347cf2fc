#pragma once

#include <QString>

class UserList;

// The lesson that is open now, made once when the classroom starts a lesson and handed to whoever
// needs it: the class id, the signed-in user's uid and role, the lesson's teacher and the member
// list. Nothing else keeps its own copy of these. Used on the GUI thread only; the member list
// outlives the context.
class LessonContext
{
public:
    LessonContext(QString classId, QString ownUid, bool ownIsTeacher, UserList* members);

    const QString& classId() const { return m_classId; }
    const QString& ownUid() const { return m_ownUid; }
    bool ownIsTeacher() const { return m_ownIsTeacher; }
    // The lesson's teacher as the member list has it now ("" before the list knows one).
    QString teacherUid() const;
    bool isTeacher(const QString& uid) const;
    UserList* members() const { return m_members; }

private:
    QString m_classId;
    QString m_ownUid;
    bool m_ownIsTeacher = false;
    UserList* m_members = nullptr;
};
