#pragma once

#include <QWidget>

namespace Ui {
class WidgetPlayback;
}

// The playback volume bar: a small vertical slider from 1 to 4 (25 % to 100 % of the others'
// sound) with the percentage above it. Each change is stored and applied to the live engine.
class WidgetPlayback : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetPlayback(QWidget* parent = nullptr);
    ~WidgetPlayback() override;

    int value() const;

signals:
    // The new multiple, after it has been stored.
    void mulInfoChange(int num);

private slots:
    void on_verticalSlider_valueChanged(int value);

private:
    Ui::WidgetPlayback* ui;
};
