/*
 * Keeps the signed-in student's or teacher's login record and live sign-in record, and answers who
 * the current user is for either role. Each record is replaced whole and read as a copy under its
 * object's mutex, so a reader on another thread never meets a half-written one. The two records
 * are locked in separate calls, so between two setters a reader can see a new login record beside
 * the old sign-in record.
 */
#include "mgr/globalcurrentuser.h"
#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "mgr/teachercurrentuser.h"
#include "role/buildrole.h"

#include <QMutexLocker>

namespace {
// All four parameters are strings, so a swapped pair still compiles; keep the order the same here
// and in both callers.
TencentInfo makeTencentInfo(
    const QString& accountType, const QString& appIdAt3rd, const QString& identifier, const QString& txSig)
{
    TencentInfo info;
    info.account_type = accountType;
    info.appid_at_3rd = appIdAt3rd;
    info.identifier = identifier;
    info.tx_sig = txSig;
    return info;
}
} // namespace

void StudentCurrentUser::setLoginData(const StudentLoginDataEntity& data)
{
    QMutexLocker lock(&m_mutex);
    m_loginData = data;
}

StudentLoginDataEntity StudentCurrentUser::getLoginData() const
{
    QMutexLocker lock(&m_mutex);
    // The copy is made before the locker releases the mutex, so the caller can use it without
    // locking.
    return m_loginData;
}

QString StudentCurrentUser::getAvatar() const
{
    QMutexLocker lock(&m_mutex);
    // Copies the one field under the lock instead of the whole record.
    return m_loginData.avatar;
}

QString StudentCurrentUser::getUserId() const
{
    QMutexLocker lock(&m_mutex);
    return m_loginData.id;
}

void StudentCurrentUser::setTencentInfo(const TencentInfo& info)
{
    QMutexLocker lock(&m_mutex);
    m_tencentInfo = info;
}

void StudentCurrentUser::setTencentInfo(
    const QString& accountType, const QString& appIdAt3rd, const QString& identifier, const QString& txSig)
{
    // The other overload takes the lock. Locking here too would hang on an ordinary, non-recursive
    // mutex.
    setTencentInfo(makeTencentInfo(accountType, appIdAt3rd, identifier, txSig));
}

TencentInfo StudentCurrentUser::getTencentInfo() const
{
    QMutexLocker lock(&m_mutex);
    return m_tencentInfo;
}

void TeacherCurrentUser::setLoginData(const TeacherLoginDataEntity& data)
{
    QMutexLocker lock(&m_mutex);
    m_loginData = data;
}

QString TeacherCurrentUser::getUserId() const
{
    QMutexLocker lock(&m_mutex);
    return m_loginData.id;
}

void TeacherCurrentUser::setTencentInfo(const TencentInfo& info)
{
    QMutexLocker lock(&m_mutex);
    m_tencentInfo = info;
}

void TeacherCurrentUser::setTencentInfo(
    const QString& accountType, const QString& appIdAt3rd, const QString& identifier, const QString& txSig)
{
    setTencentInfo(makeTencentInfo(accountType, appIdAt3rd, identifier, txSig));
}

TencentInfo TeacherCurrentUser::getTencentInfo() const
{
    QMutexLocker lock(&m_mutex);
    return m_tencentInfo;
}

QString GlobalCurrentUser::getUserId() const
{
    // Asks the role's own record on each call and keeps no id here, so a new login shows at once.
    // Any value other than 1 counts as the teacher role.
    if (isStudentApp() == 1)
        return Singleton<StudentCurrentUser>::instance()->getUserId();
    return Singleton<TeacherCurrentUser>::instance()->getUserId();
}
