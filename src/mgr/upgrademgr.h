#pragma once

#include "biz/httpapi/entity/checkupgradeentity.h"
#include "mgr/http/baseentity.h"
#include "mgr/singleton.h"
#include "mgr/singletonmgrbase.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>

class EntityNetworkReplyHolder;
class NetWorkDownloadReplyHolder;
class QProgressDialog;
class QWidget;

// Asks the server whether a newer version exists, offers it, downloads the installer with a progress
// dialog, checks it against the detached signature published beside it (the installer's address +
// ".sig") with the operator's public key, starts it as a detached process and ends the event loop
// with exit code 124. An installer that is not verified, or does not start, is never run and the
// program goes on; the user is told. GUI thread only.
//
// The public key comes from the start-up configuration "upgrade/installer_public_key"
// (NORVALE_UPGRADE_INSTALLER_PUBLIC_KEY): the PEM text itself, or the path of a PEM file.
class UpgradeMgr : public SingletonMgrBase
{
    Q_OBJECT
public:
    static constexpr int kUpgradeExitCode = 124;

    static UpgradeMgr* instance() { return Singleton<UpgradeMgr>::instance(); }

    void init() override;

    // The window over which boxes, dialog and notices appear (not owned).
    void setPromptWidget(QWidget* widget);
    QWidget* getPromptWidget() const;
    // Forgets the window if it is the remembered one; otherwise logs and keeps it.
    void clearPromptWidget(QWidget* widget);

    // Starts a check; a check still running is aborted first.
    void goCheck();
    void onNoNewVersion();
    // True when the last check ended without an answer: the request failed or its reply could not be
    // read (signal_on_no_new_version is raised for these as well).
    bool lastCheckFailed() const { return checkFailed; }
    void onHasNewVersion(const CheckUpgradeEntity& e);
    void upgrade(const CheckUpgradeEntity& e);

    // The configured public key (PEM); empty when none is configured or the file cannot be read.
    static QByteArray installerPublicKey();

signals:
    // The check ended without an offer: no newer version, a failed request or an unreadable reply.
    void signal_on_no_new_version();
    // The user declined the offered version.
    void signal_on_no_new_version_for_main();
    // The downloaded installer was not started: it failed the signature check or could not start.
    void signal_on_installer_rejected(QString reason);

public slots:
    void slot_onSuccess_checkUpgrade(QString response);
    void slot_onFailure_checkUpgrade(BaseEntity baseEntity);
    void slot_onStart_download();
    void slot_onFinish_download();
    void slot_onSuccess_download(QString filePath);
    void slot_onFailure_download(int errorCode);
    void slot_downloadProgress_download(double percent, qlonglong bytesReceived, qlonglong bytesTotal);
    void slot_on_progressDlg_canceled();

private slots:
    void slot_onSuccess_signature(QString signaturePath);
    void slot_onFailure_signature(int errorCode);

private:
    friend class Singleton<UpgradeMgr>;
    UpgradeMgr() = default;

    QMessageBox::StandardButton askUser(QMessageBox::Icon icon, const QString& titleKey, const QString& text,
        QMessageBox::StandardButtons buttons);
    void closeProgressDialog();
    void rejectInstaller(const QString& reason, bool deleteInstaller);
    void startInstaller(QString filePath);
    static QString text(const QString& key);

    QPointer<EntityNetworkReplyHolder> checkHolder;
    QPointer<NetWorkDownloadReplyHolder> downloadHolder;
    QPointer<QProgressDialog> progressDlg;
    CheckUpgradeEntity entity;
    bool checkFailed = false;
    QPointer<QWidget> promptWidget;

    QPointer<NetWorkDownloadReplyHolder> signatureHolder;
    QString installerUrl; // of the download in progress
    QString installerPath; // downloaded, waiting for its signature
};
