/*
 * Hands out copies of the login record or its avatar taken under the mutex, so callers keep no
 * reference into shared data.
 */
#pragma once

#include "mgr/currentuserrecords.h"

// The signed-in student.
class StudentCurrentUser : public CurrentUserRecords<StudentLoginDataEntity>
{
public:
    StudentLoginDataEntity getLoginData() const
    {
        QMutexLocker lock(&m_mutex);
        return m_loginData;
    }

    QString getAvatar() const
    {
        QMutexLocker lock(&m_mutex);
        return m_loginData.avatar;
    }
};
