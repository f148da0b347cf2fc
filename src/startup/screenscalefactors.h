#pragma once

#include <QList>
#include <QSize>
#include <QString>

// Per-screen scale factors: each screen gets the first factor of 1, 1.25, 4/3, 1.5, 1.75 and 2 at
// which 1920 x 1080 scaled by the factor covers the screen's area, else 2.
namespace ScreenScaleFactors {

// The area threshold of a factor: (f x 1920) x (f x 1080) in single precision, truncated.
qint64 areaThreshold(float factor);
// The factor of one screen.
float factorForScreen(const QSize& screenSize);
// The value of QT_SCREEN_SCALE_FACTORS for screens of these sizes, in order: each factor in
// six-digit general format followed by ";" ("1;1.33333;").
QString factorsText(const QList<QSize>& screenSizes);
// True when none of QT_AUTO_SCREEN_SCALE_FACTOR, QT_SCALE_FACTOR and QT_SCREEN_SCALE_FACTORS is set,
// so the program chooses the factors itself.
bool shouldApply();

} // namespace ScreenScaleFactors

// Enumerates the screens with a temporary toolkit application object and sets
// QT_SCREEN_SCALE_FACTORS from their sizes. Call before the program's application object exists.
void applyScreenScaleFactors();
