/*
 * Holds the geometry of strokes and text boxes relative to the page image and paints it at
 * whatever image size and offset the caller gives. Pixel input goes through clampToPageUnits() on
 * its way in, and paint() turns stored points back into pixels with resolvePoint(), so a drawing
 * keeps its place when the image is resized. A stroke is built with setStart(), then appendPoint()
 * or setEnd(). A text box draws its text at a size worked out from the box height and the number
 * of lines, not at the stored font size.
 */
#include "biz/whiteboard/drawunit.h"

#include "biz/whiteboard/wbcoordinates.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QStringList>
#include <QtDebug>
#include <algorithm>
#include <cmath>

namespace {
// The point size that seeds the text metrics when the stored size gives none (a size of 0).
constexpr int kSeedPointSize = 12;
// Courseware pages set their body text at 32 points on a page 768 points high.
constexpr double kBodyTextShare = 32.0 / 768.0;
// Lower limit for inputPixelSize(), which would otherwise shrink without end on a low image.
constexpr int kMinimumInputPixels = 12;
} // namespace

DrawLayer::DrawLayer(const QColor& color, const QString& uid)
    : m_color(color)
    , m_uid(uid)
{
}

DrawLayer::~DrawLayer() = default;

QRect DrawLayer::rect() const
{
    // Built from two corners because right and bottom are stored as inclusive edges, the way
    // QRect::right() and bottom() report them; a width and height would need one added.
    return QRect(QPoint(m_x1, m_y1), QPoint(m_x2, m_y2));
}

QPoint DrawLayer::resolvePoint(const QPoint& stored, int offX, int offY, int imageW, int imageH)
{
    QPoint pixel = stored;
    // Two kinds of stored point are told apart by size: when neither coordinate exceeds kPageUnits
    // the point is a share of the image, otherwise both are taken as pixels already. An x of half
    // kPageUnits on an image 800 wide with offX 10 gives 400 + 10 = 410. The offset is added in
    // both cases.
    if (stored.x() <= WbCoordinates::kPageUnits && stored.y() <= WbCoordinates::kPageUnits) {
        const double x = static_cast<double>(stored.x()) / WbCoordinates::kPageUnits * imageW;
        const double y = imageH * (static_cast<double>(stored.y()) / WbCoordinates::kPageUnits);
        pixel = QPoint(static_cast<int>(x), static_cast<int>(y));
    }
    return pixel + QPoint(offX, offY);
}

QPoint DrawLayer::clampToPageUnits(int x, int y, int imageW, int imageH)
{
    // std::clamp needs its lower bound not to exceed the upper one, so a negative image size is
    // raised to 0 for the bounds. A point dragged outside the image lands on its edge.
    const int clampedX = std::clamp(x, 0, std::max(imageW, 0));
    const int clampedY = std::clamp(y, 0, std::max(imageH, 0));
    return WbCoordinates::toPageUnits(clampedX, clampedY, imageW, imageH);
}

DrawUnit::DrawUnit(int penWidth, const QColor& color, const QString& uid)
    : DrawLayer(color, uid)
    , m_penWidth(penWidth)
{
}

void DrawUnit::setStart(int x, int y, int imageW, int imageH)
{
    // Starting again drops the earlier points, so one object can be reused for a new stroke.
    m_points.clear();
    m_points.append(clampToPageUnits(x, y, imageW, imageH));
}

void DrawUnit::setEnd(int x, int y, int imageW, int imageH)
{
    // Goes through the subclass's appendPoint(); for a curve the end is simply one more point.
    appendPoint(x, y, imageW, imageH);
}

bool DrawUnit::isValid() const
{
    return !m_points.isEmpty();
}

DrawCurveUnit::DrawCurveUnit(int penWidth, const QColor& color, const QString& uid)
    : DrawUnit(penWidth, color, uid)
{
}

void DrawCurveUnit::paint(QPainter& painter, int offX, int offY, int imageW, int imageH) const
{
    // A single point has no segment to draw; isValid() below sets the same limit of two points.
    if (m_points.size() < 2)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(
        QPen(QBrush(m_color), static_cast<qreal>(m_penWidth), Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    QPoint previous = resolvePoint(m_points.first(), offX, offY, imageW, imageH);
    for (int i = 1; i < m_points.size(); ++i) {
        const QPoint next = resolvePoint(m_points.at(i), offX, offY, imageW, imageH);
        if (next == previous)
            painter.drawPoint(next); // a segment of no length: a dot of the pen's width (a click)
        else
            painter.drawLine(QLineF(previous, next));
        previous = next;
    }
    painter.restore();
}

void DrawCurveUnit::appendPoint(int x, int y, int imageW, int imageH)
{
    m_points.append(clampToPageUnits(x, y, imageW, imageH));
}

void DrawCurveUnit::appendRawPoint(const QPoint& point)
{
    // Stored without clamping or conversion, so the value must already be in a form that
    // resolvePoint() understands.
    m_points.append(point);
}

bool DrawCurveUnit::isValid() const
{
    return m_points.size() > 1;
}

QRect DrawCurveUnit::paintedRect(int offX, int offY, int imageW, int imageH) const
{
    QRect area;
    for (const QPoint& point : m_points) {
        const QPoint pixel = resolvePoint(point, offX, offY, imageW, imageH);
        // A one-pixel rectangle per point, since uniting with an empty QRect would add nothing.
        area |= QRect(pixel, QSize(1, 1));
    }
    // A pen 5 wide gives 5 / 2 + 2 = 4 pixels on each side.
    const int margin = m_penWidth / 2 + 2; // half the pen, and the antialiased edge
    return area.adjusted(-margin, -margin, margin, margin);
}

TextUnit::TextUnit(const QColor& color, const QString& uid, const QString& fontFamily)
    : DrawLayer(color, uid)
    , m_fontFamily(fontFamily)
{
}

void TextUnit::setFontSize(int size, int imageHeight)
{
    // Avoids dividing by zero; the resulting 0 makes paint() start from kSeedPointSize.
    if (imageHeight <= 0) {
        m_fontSize = 0;
        return;
    }
    // Stored as a share of the image height: size 24 on a height of 600 becomes 0.04 of
    // kPageUnits, with the fraction cut off.
    m_fontSize = static_cast<int>(static_cast<double>(size) / imageHeight * WbCoordinates::kPageUnits);
}

void TextUnit::setFontSize(int pageUnits)
{
    m_fontSize = pageUnits;
}

// Takes the edges as they stand, with no clamping; the overload with an image size converts from
// pixels.
void TextUnit::setRect(const QRect& rect)
{
    m_x1 = rect.left();
    m_y1 = rect.top();
    m_x2 = rect.right();
    m_y2 = rect.bottom();
}

void TextUnit::setRect(const QRect& rect, int imageW, int imageH)
{
    const QPoint topLeft = clampToPageUnits(rect.left(), rect.top(), imageW, imageH);
    const QPoint bottomRight = clampToPageUnits(rect.right(), rect.bottom(), imageW, imageH);
    m_x1 = topLeft.x();
    m_y1 = topLeft.y();
    m_x2 = bottomRight.x();
    m_y2 = bottomRight.y();
}

int TextUnit::inputPixelSize(int imageHeight)
{
    // A height of 768 gives 32 and 600 gives 25; 200 would give 8 and is raised to 12.
    return std::max(kMinimumInputPixels, static_cast<int>(std::lround(imageHeight * kBodyTextShare)));
}

QString TextUnit::defaultFontFamily()
{
    return QGuiApplication::font().family();
}

int TextUnit::fittedPointSize(int startPointSize, int startLineSpacing, int lineCount, int boxHeight)
{
    if (startPointSize <= 0 || startLineSpacing <= 0 || lineCount <= 0 || boxHeight <= 0)
        return 0;
    // Scales the starting size by how much of the box the lines fill: size 12 with spacing 20 and
    // two lines needs 40 pixels, so a box 80 high doubles it to 24. The cast rounds down, towards
    // a text that still fits. Width plays no part, so a long line can run past the right edge.
    const float scale = static_cast<float>(boxHeight) / (static_cast<float>(startLineSpacing) * lineCount);
    return static_cast<int>(startPointSize * scale);
}

void TextUnit::paint(QPainter& painter, int offX, int offY, int imageW, int imageH) const
{
    const QPoint topLeft = resolvePoint(QPoint(m_x1, m_y1), offX, offY, imageW, imageH);
    const QPoint bottomRight = resolvePoint(QPoint(m_x2, m_y2), offX, offY, imageW, imageH);
    const int left = topLeft.x();
    const int top = topLeft.y();
    const int boxHeight = bottomRight.y() - top + 1;
    if (bottomRight.x() < left || boxHeight <= 0)
        return; // a degenerate box shows nothing

    // Splitting an empty text still yields one line, so the line count passed on is at least 1.
    const QStringList lines = m_text.split(QLatin1Char('\n'));
    int startSize = static_cast<int>(imageH * (static_cast<double>(m_fontSize) / WbCoordinates::kPageUnits));
    if (startSize <= 0)
        startSize = kSeedPointSize; // the stored size only seeds the metrics
    QFont font;
    font.setPointSize(startSize);
    // A text that names no family (or one this system lacks) is drawn in a sans font.
    font.setFamily(m_fontFamily.isEmpty() ? defaultFontFamily() : m_fontFamily);
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(m_weight);
    font.setStyle(static_cast<QFont::Style>(m_style));
    // Measured for the device being painted on, because the pixel height of a point size depends
    // on its resolution.
    const int startSpacing = QFontMetrics(font, painter.device()).lineSpacing();
    const int fitted = fittedPointSize(startSize, startSpacing, lines.size(), boxHeight);
    qDebug().noquote() << QStringLiteral("AbsoluteRect:([x]%1, [y]%2, [w]%3, [h]%4) fontSize:%5")
                              .arg(left)
                              .arg(top)
                              .arg(bottomRight.x() - left + 1)
                              .arg(boxHeight)
                              .arg(fitted);
    // A box too low for even one point ends here, before QFont is given a size it does not accept.
    if (fitted <= 0)
        return;
    font.setPointSize(fitted);
    const QFontMetrics metrics(font, painter.device());
    painter.save();
    painter.setPen(m_color);
    painter.setFont(font);
    // drawText() takes the baseline, not the top, so the ascent is added to put the first line
    // inside the box. Spacing comes from the fitted font, not from the one used for measuring.
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(left, top + metrics.ascent() + i * metrics.lineSpacing(), lines.at(i));
    painter.restore();
}
