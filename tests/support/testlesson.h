#pragma once

#include "mgr/globalcurrentuser.h"
#include "mgr/singleton.h"
#include "session/lessoncontext.h"
#include "utility/userlist.h"

#include <QString>
#include <memory>

// The lesson context a test hands to what it drives, as the classroom window makes it at the class
// start: over list (whose lesson becomes classId) for the signed-in user ownUid.
inline LessonPtr testLesson(
    const QString& classId, const QString& ownUid, bool ownIsTeacher, UserList* list = UserList::instance())
{
    list->setClassId(classId);
    return std::make_shared<const LessonContext>(ownUid, ownIsTeacher, list);
}

// The same over list as it stands (its lesson already set).
inline LessonPtr testLesson(const QString& ownUid, bool ownIsTeacher, UserList* list = UserList::instance())
{
    return std::make_shared<const LessonContext>(ownUid, ownIsTeacher, list);
}

// The same for the signed-in user of this process, as the classroom window makes it.
inline LessonPtr signedInLesson(bool ownIsTeacher, UserList* list = UserList::instance())
{
    return testLesson(Singleton<GlobalCurrentUser>::instance()->getUserId(), ownIsTeacher, list);
}
