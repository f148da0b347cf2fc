#pragma once

#include "biz/httpapi/entity/loginentity.h"
#include "mgr/singletonmgrbase.h"

#include <QMutex>
#include <QMutexLocker>
#include <QString>

// The records of a signed-in user: the role's login record and the live engine's sign-in record
// (TencentInfo, a credential: never log it). Kept until the next login replaces them.
//
// The id is also read from the thread that delivers live-engine events, so the records sit behind
// a lock; everything else runs on the GUI thread.
template <typename LoginData> class CurrentUserRecords : public SingletonMgrBase
{
public:
    void setLoginData(const LoginData& data)
    {
        QMutexLocker lock(&m_mutex);
        m_loginData = data;
    }

    QString getUserId() const
    {
        QMutexLocker lock(&m_mutex);
        return m_loginData.id;
    }

    void setTencentInfo(const TencentInfo& info)
    {
        QMutexLocker lock(&m_mutex);
        m_tencentInfo = info;
    }

    void setTencentInfo(const QString& accountType, const QString& appIdAt3rd, const QString& identifier,
        const QString& txSig)
    {
        setTencentInfo(TencentInfo {accountType, appIdAt3rd, identifier, txSig});
    }

    TencentInfo getTencentInfo() const
    {
        QMutexLocker lock(&m_mutex);
        return m_tencentInfo;
    }

protected:
    mutable QMutex m_mutex;
    LoginData m_loginData;
    TencentInfo m_tencentInfo;
};
