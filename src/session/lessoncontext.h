#pragma once

#include <QString>
#include <memory>

class UserList;

// The lesson that is open now, made once when the classroom starts a lesson and handed to whoever
// needs it: the class id, the signed-in user's uid and role, the lesson's teacher and the member
// list. Nothing else keeps its own copy of these. The class id is the member list's lesson (set on
// class entry and at the class start; the message layer filters and stamps messages with it), so
// the context and the layers below it answer from one record. Used on the GUI thread only; the
// member list outlives the context.
class LessonContext
{
public:
    LessonContext(QString ownUid, bool ownIsTeacher, UserList* members);

    // The lesson's class id ("" without a member list).
    QString classId() const;
    const QString& ownUid() const { return m_ownUid; }
    bool ownIsTeacher() const { return m_ownIsTeacher; }
    // The lesson's teacher as the member list has it now ("" before the list knows one).
    QString teacherUid() const;
    bool isTeacher(const QString& uid) const;
    UserList* members() const { return m_members; }

private:
    QString m_ownUid;
    bool m_ownIsTeacher = false;
    UserList* m_members = nullptr;
};

// How the context is handed on: shared by the classroom window and its pages and parts, each of
// which may outlive the others by a moment while the lesson shuts down.
using LessonPtr = std::shared_ptr<const LessonContext>;

// The class id of lesson, "" for none.
QString lessonClassId(const LessonPtr& lesson);
