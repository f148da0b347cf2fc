/*
 * Forwards the id request to the student record when isStudentApp() returns exactly 1, otherwise
 * to the teacher record.
 */
#include "mgr/globalcurrentuser.h"

#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "mgr/teachercurrentuser.h"
#include "role/buildrole.h"

QString GlobalCurrentUser::getUserId() const
{
    if (isStudentApp() == 1)
        return Singleton<StudentCurrentUser>::instance()->getUserId();
    return Singleton<TeacherCurrentUser>::instance()->getUserId();
}
