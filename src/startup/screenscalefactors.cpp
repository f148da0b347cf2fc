/*
 * Picks a scale factor for each screen by its pixel area and passes the list to Qt through an
 * environment variable. applyScreenScaleFactors measures the screens, factorsText builds the text,
 * and factorForScreen compares areas with areaThreshold. Applying does not consult shouldApply, so
 * a caller that wants to respect existing settings has to ask it first.
 */
#include "startup/screenscalefactors.h"

#include <QGuiApplication>
#include <QScreen>
#include <array>

namespace {
const std::array<float, 6> kFactors = {1.0f, 1.25f, 4.0f / 3.0f, 1.5f, 1.75f, 2.0f};
} // namespace

namespace ScreenScaleFactors {

qint64 areaThreshold(float factor)
{
    const float width = factor * 1920.0f;
    const float height = factor * 1080.0f;
    const float area = width * height;
    return static_cast<qint64>(area);
}

float factorForScreen(const QSize& screenSize)
{
    const qint64 area = qint64(screenSize.width()) * qint64(screenSize.height());
    // The factors rise, so the first match is the smallest that covers the screen. 2560 x 1440 has
    // 3686400 pixels: more than the 3240000 of 1.25, and exactly the threshold of 4/3, which
    // therefore wins.
    for (float factor : kFactors) {
        if (areaThreshold(factor) >= area)
            return factor;
    }
    return 2.0f;
}

QString factorsText(const QList<QSize>& screenSizes)
{
    QString text;
    for (const QSize& size : screenSizes)
        text += QStringLiteral("%1;").arg(double(factorForScreen(size)), 0, 'g', 6);
    return text;
}

bool shouldApply()
{
    return !qEnvironmentVariableIsSet("QT_AUTO_SCREEN_SCALE_FACTOR")
        && !qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
        && !qEnvironmentVariableIsSet("QT_SCREEN_SCALE_FACTORS");
}

} // namespace ScreenScaleFactors

void applyScreenScaleFactors()
{
    // QGuiApplication keeps a reference to the count, so it needs a variable that outlives the
    // object.
    int argumentCount = 0;
    QString text;
    {
        QGuiApplication screensOnly(argumentCount, nullptr);
        QList<QSize> sizes;
        const QList<QScreen*> screens = QGuiApplication::screens();
        for (const QScreen* screen : screens)
            sizes.append(screen->geometry().size());
        // The screens go away with the application object, so the text is finished inside this
        // block. The block's end destroys the temporary object, which makes room for the program's
        // own.
        text = ScreenScaleFactors::factorsText(sizes);
    }
    qputenv("QT_SCREEN_SCALE_FACTORS", text.toLocal8Bit());
}
