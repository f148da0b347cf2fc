#include "widget/classwidgetsetting.h"

#include "ui_classwidgetsetting.h"
#include "utility/widget/windowplacement.h"
#include "widget/devicesettinginclasswidget.h"

#include <QEventLoop>
#include <QPointer>
#include <QtDebug>

ClassWidgetSetting::ClassWidgetSetting(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ClassWidgetSetting)
    , m_deviceWindow(new DeviceSettingInClassWidget(nullptr))
{
    ui->setupUi(this);
    // On a class page the audio button toggles the page's playback volume panel (the page's
    // slot_togglePlayback slot); on any other parent the signal is for whoever connects to it.
    if (parent && parent->inherits("ClassWidget")) {
        connect(this, SIGNAL(signal_btnAudioClicked()), parent, SLOT(slot_togglePlayback()));
    }
}

ClassWidgetSetting::~ClassWidgetSetting()
{
    delete m_deviceWindow;
    delete ui;
}

void ClassWidgetSetting::on_btnAudio_clicked()
{
    emit signal_btnAudioClicked();
}

void ClassWidgetSetting::on_btnCamera_clicked()
{
    qInfo() << "on_btnCamera_clicked: the device window opens";
    QPointer<DeviceSettingInClassWidget> window(m_deviceWindow);
    window->setAttribute(Qt::WA_ShowModal, true);
    // Over the middle of the classroom window.
    WindowPlacement::centre(window, this);
    window->show();
    window->raise();
    QEventLoop loop;
    connect(window, &DeviceSettingInClassWidget::signal_close, &loop, &QEventLoop::quit);
    // The strip may end while the window is open (the class page closes): the wait ends with it.
    connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::DialogExec);
    qInfo() << "on_btnCamera_clicked: the device window closed";
}
