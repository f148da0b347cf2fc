#pragma once

#include "biz/httpapi/entity/loginentity.h"
#include "mgr/singletonmgrbase.h"

#include <QMutex>
#include <QString>

// The signed-in user of the teacher role: the login record and the live engine's sign-in record
// (TencentInfo, a credential: never log it). Kept until the next login replaces it.
//
// The id is also read from the thread that delivers live-engine events, so the records sit behind
// a lock; everything else runs on the GUI thread.
class TeacherCurrentUser : public SingletonMgrBase
{
public:
    void setLoginData(const TeacherLoginDataEntity& data);
    // The stored record itself; read it on the GUI thread, which is the only writer.
    const TeacherLoginDataEntity& getLoginData() const { return m_loginData; }
    QString getUserId() const;

    void setTencentInfo(const TencentInfo& info);
    void setTencentInfo(const QString& accountType, const QString& appIdAt3rd, const QString& identifier,
        const QString& txSig);
    TencentInfo getTencentInfo() const;

private:
    mutable QMutex m_mutex;
    TeacherLoginDataEntity m_loginData;
    TencentInfo m_tencentInfo;
};
