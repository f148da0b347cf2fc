/*
 * Shows the application settings in a frameless dialog and passes changes on as they are made. The
 * Setting, Download and About pages are filled when their button is clicked, the device names on
 * creation and after the device test. slot_showCurrentSetting loads its controls with their
 * signals blocked; a user's change then reaches AutoStart or QuitInfoStore through the slots. An
 * upgrade check first registers this dialog with UpgradeMgr, because slot_on_no_new_version shows
 * its box just for the registered widget.
 */
#include "widget/settingwidget.h"

#include "appversion.h"
#include "mgr/upgrademgr.h"
#include "mgr/zodevicemgr.h"
#include "platform/autostart.h"
#include "platform/foldercleaner.h"
#include "role/buildrole.h"
#include "ui_settingwidget.h"
#include "utility/pathutil.h"
#include "utility/translatelanguage.h"
#include "utility/widget/messagebox.h"
#include "utility/widget/quitinfo.h"
#include "widget/devicedetectingwidget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QUrl>
#include <QtDebug>

namespace {

QString uiText(const QString& key)
{
    return Translatelanguage::instance()->getText(key, Translatelanguage::ByRole);
}

QString autoStartName()
{
    // Reading, enabling and disabling all use this name, so they concern the same entry.
    return AutoStart::entryName(isStudentApp() == 1);
}

} // namespace

SettingWidget::SettingWidget(QWidget* parent)
    : BaseMainWidget(parent)
    , ui(new Ui::SettingWidget)
{
    // setupUi also connects the slots named on_object_signal by their names. Renaming such a slot
    // or its control in the form breaks the connection without a compile error.
    ui->setupUi(this);
    // A dialog of the window that opened it: the window manager keeps it above that window. Drawn
    // opaque with a border of its own, so it looks the same without a compositing manager.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setResizable(false);
    ui->labelHeading->setText(windowTitle());
    // Without a tray, keeping the program running minimises it to the task bar: say so.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        ui->minRadioButton->setText(tr(" Minimize to the task bar"));
    ui->closePushButton->setAccessibleName(tr("Close"));
    ui->closePushButton->setToolTip(tr("Close"));
    // Clicking a radio button that is already checked emits clicked but not toggled, so
    // on_minRadioButton_toggled would miss a user confirming the preselected choice. After a real
    // switch toggled comes first and clears the flag, so nothing is written twice.
    connect(ui->minRadioButton, &QRadioButton::clicked, this, [this] {
        // The choice shown while nothing is stored is stored once the user picks it.
        if (m_choiceShownOnly)
            writeQuitChoice(0);
    });
    ui->tabWidget->tabBar()->hide();
    showPage(DevicePage);
    initCurDevNames();
    connect(UpgradeMgr::instance(), &UpgradeMgr::signal_on_no_new_version, this,
        &SettingWidget::slot_on_no_new_version);
}

SettingWidget::~SettingWidget()
{
    // Covers a dialog deleted without being closed, so that the manager does not keep a pointer to
    // it. The comparison leaves another widget's registration alone.
    if (UpgradeMgr::instance()->getPromptWidget() == this)
        UpgradeMgr::instance()->clearPromptWidget(this);
    delete ui;
}

QString SettingWidget::programPath()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
}

int SettingWidget::currentPage() const
{
    return ui->tabWidget->currentIndex();
}

void SettingWidget::showPage(Page page)
{
    // The page's number is used as the tab index, so the Page values must follow the order of the
    // tabs in the form.
    ui->tabWidget->setCurrentIndex(page);
    ui->pushButtonDevice->setChecked(page == DevicePage);
    ui->pushButtonSetting->setChecked(page == SettingPage);
    ui->pushButtonFile->setChecked(page == DownloadPage);
    ui->pushButtonAbout->setChecked(page == AboutPage);
}

void SettingWidget::initCurDevNames()
{
    ZoDeviceMgr* devices = ZoDeviceMgr::instance();
    const auto nameOf = [this](const ZoLiveDeviceList& list) {
        return list.selectedName.isEmpty() ? tr("No device found") : list.selectedName;
    };
    ui->labelSpeaker->setText(nameOf(devices->speakerList()));
    ui->labelMicrophone->setText(nameOf(devices->microphoneList()));
    ui->labelCamera->setText(nameOf(devices->cameraList()));
}

void SettingWidget::on_pushButtonDevice_clicked()
{
    showPage(DevicePage);
}

void SettingWidget::on_pushButtonSetting_clicked()
{
    showPage(SettingPage);
    slot_showCurrentSetting();
}

void SettingWidget::on_pushButtonFile_clicked()
{
    showPage(DownloadPage);
    ui->lineEditFileName->setText(PathUtil::getDownloadResourceDir());
}

void SettingWidget::on_pushButtonAbout_clicked()
{
    showPage(AboutPage);
    ui->labelVersion->setText(tr("version:") + QStringLiteral(APP_VERSION));
}

void SettingWidget::slot_showCurrentSetting()
{
    // The controls show what is stored; loading them writes nothing back.
    {
        // Without the blocker, setChecked would emit stateChanged and so enable or disable the
        // autostart entry just by showing the page.
        const QSignalBlocker blocker(ui->startCheckBox);
        // The paths are compared as text: an entry that starts a copy of the program in another
        // folder shows as off.
        ui->startCheckBox->setChecked(AutoStart::program(autoStartName()) == programPath());
    }
    QuitInfo info;
    const bool stored = QuitInfoStore::read(info);
    if (!stored)
        qWarning("no jsonQuitInfo");
    const bool remembered = stored && info.remember == 1;
    // Otherwise setChecked would run the toggled slots, and a choice that is merely displayed
    // would be stored as remembered.
    const QSignalBlocker blockMin(ui->minRadioButton);
    const QSignalBlocker blockExit(ui->exitRadioButton);
    // Nothing remembered: the lobby asks on close with minimising preselected, so that is what
    // the page shows, without storing it.
    m_choiceShownOnly = !remembered;
    // The stored quit value counts only together with remember: a record with remember 0 and quit
    // 1 still shows minimising.
    const bool exit = remembered && info.quit == 1;
    ui->exitRadioButton->setChecked(exit);
    ui->minRadioButton->setChecked(!exit);
}

void SettingWidget::on_startCheckBox_stateChanged(int state)
{
    if (state == Qt::Checked)
        AutoStart::enable(autoStartName(), programPath());
    else
        AutoStart::disable(autoStartName());
}

void SettingWidget::writeQuitChoice(int quit)
{
    QuitInfo info;
    info.remember = 1;
    info.quit = quit;
    m_choiceShownOnly = false;
    QuitInfoStore::write(info);
    // Emitted after the write, so a receiver that reads the store finds the new choice.
    emit quitInfoChange();
}

void SettingWidget::on_minRadioButton_toggled(bool checked)
{
    // Switching toggles both radio buttons; the one turned off does nothing here, which leaves one
    // write per switch.
    if (checked)
        writeQuitChoice(0);
}

void SettingWidget::on_exitRadioButton_toggled(bool checked)
{
    if (checked)
        writeQuitChoice(1);
}

void SettingWidget::on_pushButtonOpenFile_clicked()
{
    // The path comes from the field, which is filled when the Download page is chosen. An empty
    // field opens nothing and is just logged.
    const QString folder = ui->lineEditFileName->text();
    if (!QFileInfo::exists(folder))
        PathUtil::getDownloadResourceDir();
    if (!folder.isEmpty()) {
        const bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        if (!opened)
            qWarning("the file manager did not open %s", qUtf8Printable(folder));
    }
    qInfo("OpenFile dirName:%s", qUtf8Printable(folder));
}

void SettingWidget::on_pushButtonClear_clicked()
{
    const QString folder = ui->lineEditFileName->text();
    // Must come before the deletion: Qt's QDir takes an empty path as the current directory.
    if (folder.isEmpty())
        return;
    const FolderCleaner::Result result = FolderCleaner::deleteFiles(folder);
    // A file that stayed is not reported as cleared.
    showBox(result.failed == 0 ? QStringLiteral("allclear") : QStringLiteral("notallclear"));
}

void SettingWidget::on_pushButtonDeviceDetecting_clicked()
{
    DeviceDetectingWidget::showOnly(); // returns once the wizard has closed
    // The device test may have changed the selected devices, so their names are read again.
    initCurDevNames();
}

void SettingWidget::on_pushButtonChecChecUpgrade_clicked()
{
    qInfo("manually check updates");
    // Registered before the check starts, so that this dialog is already the prompt widget when
    // the answer arrives.
    UpgradeMgr::instance()->setPromptWidget(this);
    UpgradeMgr::instance()->goCheck();
}

void SettingWidget::slot_on_no_new_version()
{
    if (UpgradeMgr::instance()->getPromptWidget() != this) {
        qCritical("not this widget for updgradeMgr");
        return;
    }
    // A check that got no answer did not find the version to be the latest.
    showBox(UpgradeMgr::instance()->lastCheckFailed() ? QStringLiteral("checkupgradefailed")
                                                      : QStringLiteral("alreadylatestversion"));
}

void SettingWidget::on_closePushButton_clicked()
{
    close();
}

void SettingWidget::closeEvent(QCloseEvent* event)
{
    // A closed dialog gives up its registration, so a late answer should not open a box over it.
    UpgradeMgr::instance()->clearPromptWidget(this);
    BaseMainWidget::closeEvent(event);
}

QMessageBox* SettingWidget::showBox(const QString& key)
{
    return MessageBox::open(this, QMessageBox::Information, uiText(QStringLiteral("mirelo")), uiText(key));
}
