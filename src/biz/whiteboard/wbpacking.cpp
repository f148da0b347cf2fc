#include "biz/whiteboard/wbpacking.h"

#include <QtDebug>
#include <cmath>
#include <cstdint>

namespace WbPacking {

namespace {
// What a received colour of 0 stands for: alpha 255, blue 255, green 0, red 0 (opaque blue).
constexpr std::uint32_t kZeroColorReplacement = 0xFFFF0000u;
} // namespace

double packColor(const QColor& color)
{
    const std::uint32_t packed = (static_cast<std::uint32_t>(color.alpha() & 0xFF) << 24)
        | (static_cast<std::uint32_t>(color.blue() & 0xFF) << 16)
        | (static_cast<std::uint32_t>(color.green() & 0xFF) << 8)
        | static_cast<std::uint32_t>(color.red() & 0xFF);
    return static_cast<double>(packed);
}

QColor unpackColor(double value)
{
    // Truncated to a 64-bit integer, of which the low 32 bits are taken. A value that has no such
    // integer (not finite, beyond 64 bits) reads as 0, like a missing colour.
    std::uint32_t packed = 0;
    if (std::isfinite(value) && value > -9223372036854775808.0 && value < 9223372036854775808.0)
        packed = static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
    if (packed == 0)
        packed = kZeroColorReplacement;
    return QColor(static_cast<int>(packed & 0xFF), static_cast<int>((packed >> 8) & 0xFF),
        static_cast<int>((packed >> 16) & 0xFF), static_cast<int>(packed >> 24));
}

QColor defaultPenColor()
{
    return QColor(255, 0, 0, 255);
}

int packPoint(const QPoint& point)
{
    const std::uint32_t packed = (static_cast<std::uint32_t>(point.y() & 0xFFFF) << 16)
        | static_cast<std::uint32_t>(point.x() & 0xFFFF);
    return static_cast<int>(static_cast<std::int32_t>(packed));
}

QPoint unpackPoint(int packed)
{
    const auto bits = static_cast<std::uint32_t>(packed);
    return QPoint(static_cast<int>(bits & 0xFFFF), static_cast<int>((bits >> 16) & 0xFFFF));
}

QVector<int> packRect(const QRect& rect)
{
    return {packPoint(rect.topLeft()), packPoint(rect.bottomRight())};
}

bool unpackRect(const QVector<int>& packed, QRect& out)
{
    if (packed.size() < 2) {
        qCritical("receive WBTextData is wrong, rect point is less than 2.");
        return false;
    }
    out = QRect(unpackPoint(packed.at(0)), unpackPoint(packed.at(1)));
    return true;
}

} // namespace WbPacking
