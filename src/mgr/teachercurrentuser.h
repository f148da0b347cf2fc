#pragma once

#include "mgr/currentuserrecords.h"

// The signed-in teacher.
class TeacherCurrentUser : public CurrentUserRecords<TeacherLoginDataEntity>
{
public:
    // The stored record itself; read it on the GUI thread, which is the only writer.
    const TeacherLoginDataEntity& getLoginData() const { return m_loginData; }
};
