/*
 * Drives an upgrade as a chain of asynchronous steps: goCheck asks the server, an offer leads to a
 * question, upgrade downloads the installer, slot_onSuccess_download fetches its signature, and
 * slot_onSuccess_signature verifies it before startInstaller launches it and ends the event loop.
 * The steps hand over through members: entity keeps the offer for a retry, installerUrl gives the
 * signature address, and installerPath is filled while an installer awaits its verdict. Requests
 * and the progress dialog are held in QPointers, so one that has been deleted reads as null.
 */
#include "mgr/upgrademgr.h"

#include "biz/httpapi/entity/httpentity.h"
#include "biz/httpapi/studentapis.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/http/networkdownloadreplyholder.h"
#include "utility/download/downloadutil.h"
#include "utility/installersignatureutil.h"
#include "utility/jsonutil.h"
#include "utility/pathutil.h"
#include "utility/startupconfig.h"
#include "utility/translatelanguage.h"
#include "utility/widget/messagebox.h"
#include "utility/widget/promptmessagewidget.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QProgressDialog>
#include <QUrl>
#include <QtDebug>

namespace {

// Limits both the signature and the key file to 65536 bytes: a larger signature is not read at
// all, while a key file is read up to this length.
constexpr qint64 kMaxSignatureBytes = 64 * 1024;

// The detached signature lies beside the installer: the same address with ".sig" after its path.
QString signatureUrl(const QString& installerUrl)
{
    // Only the path is extended, so a query stays behind it: "/setup.exe?v=2" becomes
    // "/setup.exe.sig?v=2".
    QUrl url(installerUrl);
    url.setPath(url.path() + QStringLiteral(".sig"));
    return url.toString();
}

// Deletion waits for the event loop because the holder may be the sender of the signal being
// handled, as when slot_onFailure_download calls upgrade for a retry.
void releaseHolder(QObject* holder)
{
    if (holder)
        holder->deleteLater();
}

} // namespace

void UpgradeMgr::init()
{
    qInfo("init");
}

QString UpgradeMgr::text(const QString& key)
{
    return Translatelanguage::instance()->getText(key, Translatelanguage::ByRole);
}

void UpgradeMgr::setPromptWidget(QWidget* widget)
{
    promptWidget = widget;
}

QWidget* UpgradeMgr::getPromptWidget() const
{
    return promptWidget;
}

void UpgradeMgr::clearPromptWidget(QWidget* widget)
{
    // A window that closes late must not clear the one that has replaced it, so only the
    // remembered window can reset the pointer.
    if (promptWidget != widget) {
        qCritical("diffrent prompt widget");
        return;
    }
    promptWidget = nullptr;
}

QByteArray UpgradeMgr::installerPublicKey()
{
    const QString configured = StartupConfig::value(QStringLiteral("upgrade/installer_public_key")).trimmed();
    // The PEM header tells the two forms apart: text containing it is returned as it is, other
    // text is opened as a file. An empty setting also returns here, so no file with an empty name
    // is tried.
    if (configured.isEmpty() || configured.contains(QLatin1String("-----BEGIN")))
        return configured.toUtf8();
    QFile file(configured);
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical("cannot read the installer public key file %s", qUtf8Printable(configured));
        return QByteArray();
    }
    return file.read(kMaxSignatureBytes);
}

void UpgradeMgr::goCheck()
{
    qInfo("goCheck");
    if (checkHolder) {
        checkHolder->abort(); // a check that has ended is not affected
        releaseHolder(checkHolder);
        // Cleared by hand because deleteLater leaves the object alive until the event loop runs,
        // and the QPointer would still point to it until then.
        checkHolder = nullptr;
    }
    EntityNetworkReplyHolder* holder = Singleton<StudentApis>::instance()->checkUpgrade(this);
    connect(
        holder, &EntityNetworkReplyHolder::signal_onSuccess, this, &UpgradeMgr::slot_onSuccess_checkUpgrade);
    connect(
        holder, &EntityNetworkReplyHolder::signal_onFailure, this, &UpgradeMgr::slot_onFailure_checkUpgrade);
    checkHolder = holder;
    checkFailed = false;
}

void UpgradeMgr::slot_onSuccess_checkUpgrade(QString response)
{
    qInfo("slot_onSuccess_checkUpgrade, response:%s", qUtf8Printable(response));
    HttpEntity<CheckUpgradeEntity> reply;
    if (!fromJson(response, reply)) {
        qCritical("from json failed");
        // Set before the signal goes out, so a listener that calls lastCheckFailed can tell an
        // unreadable reply from a plain "no newer version".
        checkFailed = true;
        onNoNewVersion();
        return;
    }
    checkFailed = false;
    // Kept beyond this call because a retry after a failed download starts again from this record.
    entity = reply.data;
    // The field is text and only "1" counts as an offer; "0", an empty value or anything else ends
    // as no new version.
    if (entity.needupdate == QLatin1String("1"))
        onHasNewVersion(entity);
    else
        onNoNewVersion();
}

void UpgradeMgr::slot_onFailure_checkUpgrade(BaseEntity baseEntity)
{
    qCritical("slot_onFailure_checkUpgrade error:%s", qUtf8Printable(baseEntity.toString()));
    checkFailed = true;
    onNoNewVersion();
}

void UpgradeMgr::onNoNewVersion()
{
    qInfo("onNoNewVersion");
    emit signal_on_no_new_version();
}

QMessageBox::StandardButton UpgradeMgr::askUser(QMessageBox::Icon icon, const QString& titleKey,
    const QString& message, QMessageBox::StandardButtons buttons)
{
    // The last argument is Yes whenever the set offers it and Ok otherwise, so it names a button
    // of the box: Yes for Yes|No, Ok for a plain notice.
    return MessageBox::ask(promptWidget, icon, text(titleKey), message, buttons,
        buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok);
}

void UpgradeMgr::onHasNewVersion(const CheckUpgradeEntity& e)
{
    qWarning("onHasNewVersion");
    // The call with two strings fills both places in a single pass, so a percent sign followed by
    // a digit in the server's updateInfo stays plain text.
    const QString message
        = text(QStringLiteral("versioncontent"))
              .arg(text(QStringLiteral("versiontoupgrade")).arg(QStringLiteral("\n")), e.updateInfo);
    // Anything but Yes counts as a refusal and is reported by a signal of its own, apart from the
    // one for a check without an offer.
    if (askUser(QMessageBox::Warning, QStringLiteral("newversionreminder"), message,
            QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes)
        upgrade(e);
    else
        emit signal_on_no_new_version_for_main();
}

void UpgradeMgr::upgrade(const CheckUpgradeEntity& e)
{
    qInfo("upgrade");
    if (downloadHolder) {
        downloadHolder->abort();
        releaseHolder(downloadHolder);
    }
    installerUrl = e.download;
    // An empty path means that no installer is waiting, so a signature that still arrives for an
    // earlier download is ignored by slot_onSuccess_signature.
    installerPath.clear();
    NetWorkDownloadReplyHolder* holder = DownloadUtil::downloadInstaller(this, e.download);
    downloadHolder = holder;
    connect(holder, &NetWorkDownloadReplyHolder::signal_onStart, this, &UpgradeMgr::slot_onStart_download);
    connect(holder, &NetWorkDownloadReplyHolder::signal_onFinish, this, &UpgradeMgr::slot_onFinish_download);
    connect(
        holder, &NetWorkDownloadReplyHolder::signal_onSuccess, this, &UpgradeMgr::slot_onSuccess_download);
    connect(
        holder, &NetWorkDownloadReplyHolder::signal_onFailure, this, &UpgradeMgr::slot_onFailure_download);
    connect(holder, &NetWorkDownloadReplyHolder::signal_downloadProgress, this,
        &UpgradeMgr::slot_downloadProgress_download);
}

void UpgradeMgr::slot_onStart_download()
{
    qInfo("slot_onStart_download");
    if (progressDlg) {
        qCritical("downloadProgressDlg is not null");
        // Closes the leftover dialog without its cancel reaching slot_on_progressDlg_canceled,
        // which would abort the download that has just started.
        closeProgressDialog();
    }
    QProgressDialog* dialog = MessageBox::createProgress(promptWidget, text(QStringLiteral("upgrading")),
        text(QStringLiteral("downloading")), 100, text(QStringLiteral("cancel")));
    // Closing deletes the dialog and so empties any QPointer to it; closeProgressDialog relies on
    // this and deletes nothing itself.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // One millisecond instead of Qt's default of four seconds, so the dialog appears almost at
    // once even for a short download.
    dialog->setMinimumDuration(1);
    connect(dialog, &QProgressDialog::canceled, this, &UpgradeMgr::slot_on_progressDlg_canceled);
    progressDlg = dialog;
}

void UpgradeMgr::slot_downloadProgress_download(double percent, qlonglong, qlonglong)
{
    // Progress can arrive after the dialog is gone, hence the test. The cast drops the fraction,
    // so 99.9 shows as 99. For a modal dialog setValue also processes events, so other slots may
    // run inside this call.
    if (progressDlg)
        progressDlg->setValue(static_cast<int>(percent));
}

void UpgradeMgr::closeProgressDialog()
{
    QProgressDialog* dialog = progressDlg;
    // Cleared before the dialog is closed, so a slot that runs meanwhile already finds no dialog.
    progressDlg = nullptr;
    if (!dialog)
        return;
    // Closing a progress dialog reports a cancel; ours is not one.
    disconnect(dialog, &QProgressDialog::canceled, this, &UpgradeMgr::slot_on_progressDlg_canceled);
    dialog->close();
}

// Also called directly by slot_onFailure_download; a second call finds progressDlg null and closes
// nothing.
void UpgradeMgr::slot_onFinish_download()
{
    qInfo("slot_onFinish_download");
    closeProgressDialog();
}

void UpgradeMgr::slot_on_progressDlg_canceled()
{
    qInfo("slot_on_progressDlg_canceled");
    // A null pointer means that the program has already let go of the dialog, so the cancel is not
    // the user's and the download is left alone.
    if (!progressDlg) {
        qInfo("cancelled by failure");
        return;
    }
    QProgressDialog* dialog = progressDlg;
    // The dialog is the sender of this signal and may be deleted only after control is back in the
    // event loop; clearing the pointer first keeps later progress away from it.
    progressDlg = nullptr;
    dialog->deleteLater();
    if (downloadHolder)
        downloadHolder->abort(); // an aborted download reports no failure
}

// Removes the progress dialog before asking, so the question does not compete with a window-modal
// dialog. Yes downloads again from the stored entity; any other answer ends the attempt without a
// signal.
void UpgradeMgr::slot_onFailure_download(int errorCode)
{
    slot_onFinish_download();
    qCritical("installer download failed, code:%d", errorCode);
    if (askUser(QMessageBox::Critical, QStringLiteral("upgrading"),
            text(QStringLiteral("downloadingfailedtoretry")), QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes)
        upgrade(entity);
}

void UpgradeMgr::slot_onSuccess_download(QString filePath)
{
    qInfo("slot_onSuccess_download");
    installerPath = filePath;
    // The signature is always fetched anew: a stored one may belong to an earlier installer.
    const QString sigUrl = signatureUrl(installerUrl);
    const QString storedSignature
        = NetWorkDownloadReplyHolder::getFinalFilePath(sigUrl, PathUtil::getDownloadInstallerDir());
    if (QFile::exists(storedSignature) && !QFile::remove(storedSignature)) {
        // The attempt stops here, but false keeps the installer, since nothing has been found
        // against it yet.
        rejectInstaller(QStringLiteral("an old signature file cannot be removed"), false);
        return;
    }
    if (signatureHolder) {
        signatureHolder->abort();
        releaseHolder(signatureHolder);
    }
    // The signature uses the same downloader, but only success and failure are connected, so no
    // progress dialog appears for it.
    NetWorkDownloadReplyHolder* holder = DownloadUtil::downloadInstaller(this, sigUrl);
    signatureHolder = holder;
    connect(
        holder, &NetWorkDownloadReplyHolder::signal_onSuccess, this, &UpgradeMgr::slot_onSuccess_signature);
    connect(
        holder, &NetWorkDownloadReplyHolder::signal_onFailure, this, &UpgradeMgr::slot_onFailure_signature);
}

void UpgradeMgr::slot_onFailure_signature(int errorCode)
{
    rejectInstaller(QStringLiteral("the signature could not be downloaded, code:%1").arg(errorCode), false);
}

void UpgradeMgr::slot_onSuccess_signature(QString signaturePath)
{
    // Stays empty when the file cannot be opened or is over the limit; the empty content then goes
    // through the same verification and gets its verdict there.
    QByteArray content;
    {
        QFile file(signaturePath);
        if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxSignatureBytes)
            content = file.readAll();
    }
    // The inner scope has closed the file by now; Windows would refuse to remove one that is still
    // open.
    QFile::remove(signaturePath);
    if (installerPath.isEmpty()) {
        qWarning("a signature arrived without an installer; ignored");
        return;
    }
    const InstallerSignatureUtil::Result result = InstallerSignatureUtil::verifyFile(
        installerPath, InstallerSignatureUtil::decodeSignature(content), installerPublicKey());
    // Only Valid reaches startInstaller. Mismatch, NoSignature and Unreadable also delete the
    // installer; with other results it stays on disk for a later attempt.
    if (result != InstallerSignatureUtil::Result::Valid) {
        // A file that does not match its signature is not kept: it would count as downloaded next time.
        const bool discard = result == InstallerSignatureUtil::Result::Mismatch
            || result == InstallerSignatureUtil::Result::NoSignature
            || result == InstallerSignatureUtil::Result::Unreadable;
        rejectInstaller(InstallerSignatureUtil::resultName(result), discard);
        return;
    }
    qInfo("installer signature verified");
    startInstaller(installerPath);
}

// Ends an attempt before anything is started. The file is removed while installerPath still names
// it, and listeners hear the reason before the box waits for the user.
void UpgradeMgr::rejectInstaller(const QString& reason, bool deleteInstaller)
{
    qCritical("the installer is not started: %s", qUtf8Printable(reason));
    if (deleteInstaller && !installerPath.isEmpty())
        QFile::remove(installerPath);
    installerPath.clear();
    emit signal_on_installer_rejected(reason);
    askUser(QMessageBox::Critical, QStringLiteral("upgrading"), text(QStringLiteral("installernotverified")),
        QMessageBox::Ok);
}

void UpgradeMgr::startInstaller(QString filePath) // a copy: installerPath is cleared below
{
    promptMessageWidget::showPrompt(text(QStringLiteral("downloadedtoinstall")), promptWidget, 2, false);
    qWarning("start installer process filePath:%s", qUtf8Printable(filePath));
    // On Unix-like systems a downloaded file normally lacks the execute bit; the present
    // permissions are kept and the owner's read and execute rights added.
    QFile::setPermissions(
        filePath, QFile::permissions(filePath) | QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    installerPath.clear();
    // The path is passed as the program name with an empty argument list, so spaces in it do not
    // split it. A detached process lives on after this program has ended.
    if (!QProcess::startDetached(filePath, QStringList())) {
        const QString reason = QStringLiteral("the installer could not be started");
        qCritical("%s: %s", qUtf8Printable(reason), qUtf8Printable(filePath));
        emit signal_on_installer_rejected(reason);
        askUser(QMessageBox::Critical, QStringLiteral("upgrading"),
            text(QStringLiteral("installerstartfailed")), QMessageBox::Ok);
        return;
    }
    qWarning("exit the program because of the upgrade");
    QApplication::closeAllWindows();
    // Only tells the event loop to stop: control returns here first, and the code then becomes the
    // result of exec.
    QCoreApplication::exit(kUpgradeExitCode);
}
