/*
 * Keeps one flag in the device configuration that tells whether the device test is still due. Both
 * forms of run write it after their wait, whatever the result of the test, and isNeeded reads it.
 */
#include "widget/firstrundevicetest.h"

#include "mgr/zodevicemgr.h"
#include "utility/widget/basemainwidget.h"
#include "widget/devicedetectingwidget.h"

#include <QEventLoop>
#include <QPointer>
#include <QtDebug>

namespace {
const char* const kCheckedKey = "hasDeviceChecked";
}

bool FirstRunDeviceTest::isNeeded()
{
    bool ok = false;
    const int checked
        = ZoDeviceMgr::instance()->getDeviceConfig(QLatin1String(kCheckedKey)).trimmed().toInt(&ok);
    // A missing or empty entry fails the conversion and leaves ok false, so the test is due; "0"
    // and "2" convert but differ from 1.
    return !ok || checked != 1;
}

void FirstRunDeviceTest::run()
{
    qInfo("first-run device test");
    DeviceDetectingWidget::showOnly();
    ZoDeviceMgr::instance()->setDeviceConfig(QLatin1String(kCheckedKey), QStringLiteral("1"));
}

void FirstRunDeviceTest::run(BaseMainWidget* testWindow)
{
    qInfo("first-run device test");
    QEventLoop loop;
    QObject::connect(testWindow, &BaseMainWidget::signal_close, &loop, &QEventLoop::quit);
    // A window that goes without closing (deleted by its owner) ends the wait as well.
    QObject::connect(testWindow, &QObject::destroyed, &loop, &QEventLoop::quit);
    // The window deletes itself on closing, so it must come from new and must not be touched after
    // the loop.
    testWindow->setAttribute(Qt::WA_DeleteOnClose);
    testWindow->setAttribute(Qt::WA_ShowModal);
    testWindow->show();
    loop.exec();
    ZoDeviceMgr::instance()->setDeviceConfig(QLatin1String(kCheckedKey), QStringLiteral("1"));
}
