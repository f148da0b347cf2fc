/*
 * Paints a speaking level as a bar: setLevel() only stores the clamped value, and the owner calls
 * update() to have it drawn.
 */
#include "widget/widgetvolumechange.h"

#include <QPainter>
#include <QtDebug>
#include <algorithm>

WidgetVolumeChange::WidgetVolumeChange(QWidget* parent)
    : QWidget(parent)
{
}

void WidgetVolumeChange::setLevel(int level)
{
    m_level = std::clamp(level, 0, kMaxLevel);
}

int WidgetVolumeChange::barHeight(int level)
{
    const double share = double(std::clamp(level, 0, kMaxLevel)) / kMaxLevel;
    return int(share * kAreaHeight);
}

void WidgetVolumeChange::paintEvent(QPaintEvent*)
{
    if (width() != kSide || height() != kSide) {
        qWarning("widget's width and height is not equal 34.");
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A QRect from two points includes both corners, so columns 9 to 24 and rows 5 to 28 make 16 x
    // 24. A bar of 12 starts at row 17.
    painter.fillRect(QRect(QPoint(9, 5), QPoint(24, 28)), Qt::white);
    const int bar = barHeight(m_level);
    if (bar > 0)
        painter.fillRect(QRect(QPoint(9, 29 - bar), QPoint(24, 28)), QColor(47, 50, 68));
}
