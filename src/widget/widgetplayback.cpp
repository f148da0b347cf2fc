#include "widget/widgetplayback.h"

#include "live/liveengine.h"
#include "mgr/zostrovamgr.h"
#include "ui_widgetplayback.h"

#include <QSignalBlocker>
#include <QtDebug>

WidgetPlayback::WidgetPlayback(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WidgetPlayback)
{
    ui->setupUi(this);
    connect(this, &WidgetPlayback::mulInfoChange, this, [](int num) {
        // Before the first login there is no engine; the stored value is applied at login.
        if (LiveEngine* engine = ZoStrovaMgr::instance()->engine())
            engine->setVolumeMultiple(num);
    });
    // The scale starts at 0 so that the handle stands where its number says (25 a quarter up); the
    // lowest multiple is 1. Showing the stored multiple stores nothing.
    const int stored = ZoStrovaMgr::readVolumeMultiple();
    {
        const QSignalBlocker blocker(ui->verticalSlider);
        ui->verticalSlider->setValue(stored);
    }
    ui->label->setText(QString::number(stored * 25));
}

WidgetPlayback::~WidgetPlayback()
{
    delete ui;
}

int WidgetPlayback::value() const
{
    return ui->verticalSlider->value();
}

void WidgetPlayback::on_verticalSlider_valueChanged(int value)
{
    if (value < ZoStrovaMgr::kMinVolumeMultiple) {
        ui->verticalSlider->setValue(ZoStrovaMgr::kMinVolumeMultiple);
        return;
    }
    ui->label->setText(QString::number(value * 25));
    const int number = ui->verticalSlider->value();
    ZoStrovaMgr::storeVolumeMultiple(number);
    qInfo("playback volume multiple:%d", number);
    emit mulInfoChange(number);
}
