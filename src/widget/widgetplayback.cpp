#include "widget/widgetplayback.h"

#include "live/liveengine.h"
#include "mgr/zostrovamgr.h"
#include "ui_widgetplayback.h"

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
    ui->verticalSlider->setValue(ZoStrovaMgr::readVolumeMultiple());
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
    ui->label->setText(QString::number(value * 25));
    const int number = ui->verticalSlider->value();
    ZoStrovaMgr::storeVolumeMultiple(number);
    qInfo("playback volume multiple:%d", number);
    emit mulInfoChange(number);
}
