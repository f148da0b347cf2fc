#pragma once

#include <QMutex>
#include <QString>

class AgoraIMSdk;

// Login and logout at the signalling service, and the login-state callbacks.
class AgoraLoginMgr
{
public:
    explicit AgoraLoginMgr(AgoraIMSdk* owner);

    void login(const QString& uid, const QString& token);
    void logout();

    // Called on the SDK's thread.
    void onLoginSuccess(unsigned int uid, int fd);
    void onLoginFailed(int ecode);
    void onLogout(int ecode);
    void onReconnecting(unsigned int nretry);
    void onReconnected(int fd);

    // The service's number of the last login, as decimal text; empty before the first success.
    QString uid() const;

private:
    AgoraIMSdk* m_owner;
    mutable QMutex m_mutex;
    QString m_uid; // guarded by m_mutex
};
