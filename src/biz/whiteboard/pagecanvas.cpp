/*
 * Builds the board's picture from background, page image and drawings, redoing as little as the
 * changes allow. render() compares its arguments with those of the last call: when they match it
 * adds the units that have arrived since, otherwise it starts a new canvas. Pages with many units
 * go through layerFor(), which draws them on a transparent image that render() then lays over the
 * page. One deadline covers the whole call, and the painted counts tell the next call where to
 * resume.
 */
#include "biz/whiteboard/pagecanvas.h"

#include "biz/whiteboard/drawpagestore.h"
#include "biz/whiteboard/drawunit.h"

#include <QDeadlineTimer>
#include <QPainter>

namespace {
// Antialiased edges may reach a little beyond a stroke's own rectangle.
constexpr int kDirtyMargin = 2;

// Paints units[from..] until the deadline has passed, at least one so that every call gets on;
// returns the index after the last one painted.
int paintUnits(QPainter& painter, const QVector<DrawLayer*>& units, int from, const QPoint& offset,
    const QSize& pageSize, const QDeadlineTimer& deadline)
{
    int i = from;
    while (i < units.size()) {
        units.at(i)->paint(painter, offset.x(), offset.y(), pageSize.width(), pageSize.height());
        ++i;
        if (deadline.hasExpired())
            break;
    }
    return i;
}

// The board area that painting units[from..to) changes: the strokes' rectangles, or the whole board
// where a unit does not say where it paints.
QRect paintedArea(const QVector<DrawLayer*>& units, int from, int to, const QPoint& offset,
    const QSize& pageSize, const QSize& board)
{
    // Stays null when from equals to; render() then finds nothing dirty and leaves the canvas
    // alone.
    QRect area;
    for (int i = from; i < to; ++i) {
        const auto* curve = dynamic_cast<const DrawCurveUnit*>(units.at(i));
        if (!curve)
            return QRect(QPoint(0, 0), board);
        area |= curve->paintedRect(offset.x(), offset.y(), pageSize.width(), pageSize.height())
                    .adjusted(-kDirtyMargin, -kDirtyMargin, kDirtyMargin, kDirtyMargin);
    }
    return area;
}
} // namespace

QImage PageCanvas::makeImage(const Geometry& geometry)
{
    // The image is allocated in physical pixels: a board of 800 x 600 at a ratio of 1.5 takes 1200
    // x 900. With the ratio set below, painters still work in board coordinates.
    QImage image(geometry.board * geometry.dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(geometry.dpr);
    if (geometry.dpi > 0) {
        // Point sizes of text come out as on the board itself.
        const int dotsPerMeter = qRound(geometry.dpi / 0.0254);
        // An inch is 0.0254 m, so 96 dpi gives 3779.5, rounded to 3780 dots per metre.
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
    }
    return image;
}

PageCanvas::DrawingLayer& PageCanvas::layerFor(int pageIndex, const Geometry& geometry, quint64 removals,
    const QVector<DrawLayer*>& units, const QDeadlineTimer& deadline, QRect& dirty)
{
    int found = -1;
    for (int i = 0; i < m_layers.size(); ++i) {
        if (m_layers.at(i).pageIndex == pageIndex) {
            found = i;
            break;
        }
    }
    if (found >= 0) {
        // Moving a found layer to the end marks it as the most recently shown and lets both
        // branches continue with m_layers.last().
        m_layers.move(found, m_layers.size() - 1);
    } else {
        // Evicts the layer at the front, the least recently shown, before appending, so the list
        // never exceeds kKeptLayers.
        if (m_layers.size() >= kKeptLayers)
            m_layers.removeFirst();
        m_layers.append(DrawingLayer());
        m_layers.last().pageIndex = pageIndex;
    }
    DrawingLayer& layer = m_layers.last();
    // A painted count above the number of units cannot belong to this list, so the layer is then
    // drawn from the start, as it is after a change of geometry or removals.
    const bool current = !layer.image.isNull() && layer.geometry == geometry && layer.removals == removals
        && layer.painted <= units.size();
    if (!current) {
        layer.image = makeImage(geometry);
        layer.image.fill(Qt::transparent);
        layer.geometry = geometry;
        layer.removals = removals;
        layer.painted = 0;
    }
    const int from = layer.painted;
    if (from < units.size()) {
        QPainter painter(&layer.image);
        layer.painted = paintUnits(painter, units, from, geometry.offset, geometry.pageSize, deadline);
    }
    // A layer begun from nothing may differ from the canvas anywhere, so the whole board counts as
    // changed. This also covers a page that has just reached kLayeredFrom while its canvas was
    // still valid.
    if (from == 0)
        dirty = QRect(QPoint(0, 0), geometry.board);
    else
        dirty = paintedArea(units, from, layer.painted, geometry.offset, geometry.pageSize, geometry.board);
    return layer;
}

const QImage& PageCanvas::render(const QSize& board, qreal dpr, int dpi, const QColor& background,
    const QImage& page, const QPoint& offset, int pageIndex, const DrawPageStore& store)
{
    const QDeadlineTimer deadline(kPaintBudgetMs, Qt::PreciseTimer);
    const QVector<DrawLayer*> units = store.units(pageIndex);
    const quint64 removals = store.removals(pageIndex);
    Geometry geometry;
    geometry.board = board;
    geometry.dpr = dpr;
    geometry.dpi = dpi;
    geometry.offset = offset;
    geometry.pageSize = page.size();
    // The number of units alone cannot show a removal: with 10 painted, taking one off and adding
    // another leaves 10, and nothing would be redrawn. The removals count catches that case. The
    // cache key identifies the page image's contents without comparing pixels.
    const bool same = m_valid && m_geometry == geometry && m_background == background
        && m_pageKey == page.cacheKey() && m_pageIndex == pageIndex && m_removals == removals
        && m_painted <= units.size();
    const int from = same ? m_painted : 0;

    QRect dirty;
    const DrawingLayer* layer = nullptr;
    if (!page.isNull() && units.size() >= kLayeredFrom)
        layer = &layerFor(pageIndex, geometry, removals, units, deadline, dirty);

    if (!same) {
        m_canvas = makeImage(geometry);
        m_canvas.fill(background);
        m_geometry = geometry;
        m_background = background;
        m_pageKey = page.cacheKey();
        m_pageIndex = pageIndex;
        m_removals = removals;
        m_valid = true;
        m_painted = 0;
        if (!page.isNull()) {
            QPainter painter(&m_canvas);
            painter.drawImage(offset, page);
            if (layer) {
                painter.drawImage(0, 0, layer->image);
                m_painted = layer->painted;
            } else {
                m_painted = paintUnits(painter, units, 0, offset, page.size(), deadline);
            }
        }
    } else if (!page.isNull()) {
        if (layer) {
            if (!dirty.isEmpty()) {
                // The changed area laid anew from its parts, exactly as a fresh picture would show it.
                QPainter painter(&m_canvas);
                // The area is cleared and rebuilt rather than painted over, because laying the
                // layer's half-transparent edges on top of themselves would darken them. The clip
                // keeps pixels outside the area untouched.
                painter.setClipRect(dirty);
                painter.fillRect(dirty, background);
                painter.drawImage(offset, page);
                painter.drawImage(0, 0, layer->image);
            }
            m_painted = layer->painted;
        } else if (from < units.size()) {
            QPainter painter(&m_canvas);
            m_painted = paintUnits(painter, units, from, offset, page.size(), deadline);
        }
    }
    // Without a page image no units are painted at all, so the canvas must not report being
    // behind, or the caller would keep rendering to no effect.
    m_behind = !page.isNull() && m_painted < units.size();
    return m_canvas;
}

void PageCanvas::invalidate()
{
    m_valid = false;
    m_layers.clear();
}

QList<int> PageCanvas::layeredPages() const
{
    QList<int> pages;
    for (const DrawingLayer& layer : m_layers)
        pages.append(layer.pageIndex);
    return pages;
}
