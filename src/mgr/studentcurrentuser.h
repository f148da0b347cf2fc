#pragma once

#include "biz/httpapi/entity/loginentity.h"
#include "mgr/singletonmgrbase.h"

#include <QMutex>
#include <QString>

// The signed-in user of the student role: the login record and the live engine's sign-in record
// (TencentInfo, a credential: never log it). Kept until the next login replaces it.
//
// The id is also read from the thread that delivers live-engine events, so the records sit behind
// a lock; everything else runs on the GUI thread.
class StudentCurrentUser : public SingletonMgrBase
{
public:
    void setLoginData(const StudentLoginDataEntity& data);
    StudentLoginDataEntity getLoginData() const;
    QString getAvatar() const;
    QString getUserId() const;

    void setTencentInfo(const TencentInfo& info);
    void setTencentInfo(const QString& accountType, const QString& appIdAt3rd, const QString& identifier,
        const QString& txSig);
    TencentInfo getTencentInfo() const;

private:
    mutable QMutex m_mutex;
    StudentLoginDataEntity m_loginData;
    TencentInfo m_tencentInfo;
};
