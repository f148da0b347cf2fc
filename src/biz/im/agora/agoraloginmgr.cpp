/*
 * Starts login and logout at the SDK and turns the login-state callbacks into log entries and
 * signals of the owner. m_uid is written in onLoginSuccess alone and is not cleared by a failure
 * or a logout, so uid() keeps naming the last successful login. It is read and written under
 * m_mutex, as the callbacks run on the SDK's thread.
 */
#include "biz/im/agora/agoraloginmgr.h"

#include "biz/im/agora/agoraimsdk.h"
#include "mgr/actionlog.h"

#include <QDebug>

namespace {
// After a lost connection the SDK tries again at once, then after 1 s, 2 s, 4 s ... at most 30 s
// apart: a broker back within seconds is reached within seconds, and nine tries cover about two
// minutes, as five tries 30 s apart did.
constexpr int kRetryIntervalSeconds = 30;
// The waits before the nine tries are 0, 1, 2, 4, 8, 16, 30, 30 and 30 s, which add up to 121 s.
constexpr int kRetryCount = 9;
} // namespace

AgoraLoginMgr::AgoraLoginMgr(AgoraIMSdk* owner)
    : m_owner(owner)
{
}

void AgoraLoginMgr::login(const QString& uid, const QString& token)
{
    // The token is the lesson's signalling key: never logged.
    qInfo().noquote() << "im:login account:" << uid;
    ActionLog::instance()->NormalInfo(QStringLiteral("sig_login_start"), QStringLiteral("{uid:%1}").arg(uid));
    // The arrays stay in locals so that their pointers remain valid during the call. The sizes
    // count UTF-8 bytes, not characters: an account of one accented letter such as é has size 2.
    const QByteArray appId = m_owner->appId();
    const QByteArray account = uid.toUtf8();
    const QByteArray key = token.toUtf8();
    m_owner->sdk()->loginWithRetry(appId.constData(), unsigned(appId.size()), account.constData(),
        unsigned(account.size()), key.constData(), unsigned(key.size()), 0, "", 0, kRetryIntervalSeconds,
        kRetryCount);
}

void AgoraLoginMgr::logout()
{
    qInfo().noquote() << "im:logout";
    m_owner->sdk()->logout();
}

QString AgoraLoginMgr::uid() const
{
    QMutexLocker locker(&m_mutex);
    return m_uid;
}

void AgoraLoginMgr::onLoginSuccess(unsigned int uid, int fd)
{
    qInfo().noquote() << QStringLiteral("slot_onLoginSuccess, uid_:%1").arg(uid);
    ActionLog::instance()->NormalInfo(
        QStringLiteral("sig_login_success"), QStringLiteral("{uid:%1}").arg(uid));
    {
        QMutexLocker locker(&m_mutex);
        m_uid = QString::number(uid);
    }
    emit m_owner->signal_onLoginSuccess(uid, fd);
    emit m_owner->signal_networkStatusChanged(true);
}

void AgoraLoginMgr::onLoginFailed(int ecode)
{
    qCritical().noquote() << QStringLiteral("slot_onLoginFailed, ecode:%1").arg(ecode);
    // The uid logged is that of the last success, thus empty when the very first login fails.
    ActionLog::instance()->ErrorInfo(
        QStringLiteral("sig_login_failure"), QStringLiteral("{uid:%1, code:%2}").arg(uid()).arg(ecode));
    emit m_owner->signal_onLoginFailed(ecode);
}

void AgoraLoginMgr::onLogout(int ecode)
{
    qInfo().noquote() << QStringLiteral("slot_onLogout, ecode:%1").arg(ecode);
    ActionLog::instance()->NormalInfo(
        QStringLiteral("sig_login_logout"), QStringLiteral("{uid:%1, code:%2}").arg(uid()).arg(ecode));
    // Only the last branch reports the network as down: a user logout and a kick each have a
    // signal of their own and send no network status.
    if (ecode == agora_sdk_win::LOGOUT_E_USER) {
        qWarning().noquote() << "normal logout";
        emit m_owner->signal_onNormalLogut();
    } else if (ecode == agora_sdk_win::LOGOUT_E_KICKED) {
        qCritical().noquote() << "kicked by someone else";
        emit m_owner->signal_onKicked();
    } else {
        qCritical().noquote() << "disconnected";
        emit m_owner->signal_onDisconnected(ecode);
        emit m_owner->signal_networkStatusChanged(false);
    }
}

// Attempts are only logged; this class signals the network status from onLoginSuccess and
// onLogout.
void AgoraLoginMgr::onReconnecting(unsigned int nretry)
{
    qInfo().noquote() << QStringLiteral("slot_onReconnecting nretry:%1").arg(nretry);
}

void AgoraLoginMgr::onReconnected(int fd)
{
    qInfo().noquote() << QStringLiteral("slot_onReconnected fd:%1").arg(fd);
}
