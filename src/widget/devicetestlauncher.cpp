/*
 * Blocks the caller in a local event loop while a modal device window is open, so the code after
 * the call goes on only once that window has gone.
 */
#include "widget/devicetestlauncher.h"

#include "utility/widget/windowplacement.h"
#include "widget/devicesettinginclasswidget.h"

#include <QEventLoop>
#include <QPointer>
#include <QtDebug>

namespace DeviceTestLauncher {

void run(QWidget* over)
{
    qInfo("device test opens");
    QPointer<DeviceSettingInClassWidget> window(new DeviceSettingInClassWidget(nullptr));
    window->setAttribute(Qt::WA_ShowModal, true);
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    window->move(WindowPlacement::centredOver(window, over));
    QEventLoop loop;
    QObject::connect(window, &BaseMainWidget::signal_close, &loop, &QEventLoop::quit);
    // A window deleted without sending signal_close ends the wait too; otherwise the caller would
    // stay in the loop.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    window->raise();
    loop.exec(QEventLoop::DialogExec);
    qInfo("device test closed");
}

} // namespace DeviceTestLauncher
