#include "session/lessoncontext.h"

#include "utility/userlist.h"

#include <utility>

LessonContext::LessonContext(QString ownUid, bool ownIsTeacher, UserList* members)
    : m_ownUid(std::move(ownUid))
    , m_ownIsTeacher(ownIsTeacher)
    , m_members(members)
{
}

QString LessonContext::classId() const
{
    return m_members ? m_members->getClassId() : QString();
}

QString LessonContext::teacherUid() const
{
    if (m_members == nullptr || m_members->getTeacherIdx() < 0) {
        return QString();
    }
    return m_members->getTeacher().uid;
}

bool LessonContext::isTeacher(const QString& uid) const
{
    const QString teacher = teacherUid();
    return !uid.isEmpty() && uid == teacher;
}

QString lessonClassId(const LessonPtr& lesson)
{
    return lesson ? lesson->classId() : QString();
}
