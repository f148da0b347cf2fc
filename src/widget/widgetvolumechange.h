#pragma once

#include <QWidget>

// The speaking level of a tile's member behind the audio button of its tool bar: a white 16 x 24
// area in which a dark bar rises from the bottom as the level grows. Drawn only at exactly 34 x 34.
class WidgetVolumeChange : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxLevel = 255;
    static constexpr int kSide = 34;
    // Height of the white area, and so of the bar at the highest level.
    static constexpr int kAreaHeight = 24;

    explicit WidgetVolumeChange(QWidget* parent = nullptr);

    // The level 0 to 255 (kept within); takes effect at the next paint.
    void setLevel(int level);
    int level() const { return m_level; }

    // The bar's height for a level: level / 255 x 24 in floating point, truncated (255 gives 24,
    // 128 gives 12, 10 gives 0).
    static int barHeight(int level);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_level = 0;
};
