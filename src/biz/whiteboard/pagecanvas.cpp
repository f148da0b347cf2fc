#include "biz/whiteboard/pagecanvas.h"

#include "biz/whiteboard/drawpagestore.h"
#include "biz/whiteboard/drawunit.h"

#include <QPainter>

namespace {
// Antialiased edges may reach a little beyond a stroke's own rectangle.
constexpr int kDirtyMargin = 2;

void paintUnits(QPainter& painter, const QVector<DrawLayer*>& units, int from, const QPoint& offset,
    const QSize& pageSize)
{
    for (int i = from; i < units.size(); ++i)
        units.at(i)->paint(painter, offset.x(), offset.y(), pageSize.width(), pageSize.height());
}

// The board area that painting units[from..] changes: the strokes' rectangles, or the whole board
// where a unit does not say where it paints.
QRect paintedArea(const QVector<DrawLayer*>& units, int from, const QPoint& offset, const QSize& pageSize,
    const QSize& board)
{
    QRect area;
    for (int i = from; i < units.size(); ++i) {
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
    QImage image(geometry.board * geometry.dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(geometry.dpr);
    if (geometry.dpi > 0) {
        // Point sizes of text come out as on the board itself.
        const int dotsPerMeter = qRound(geometry.dpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
    }
    return image;
}

PageCanvas::DrawingLayer& PageCanvas::layerFor(
    int pageIndex, const Geometry& geometry, quint64 removals, const QVector<DrawLayer*>& units, QRect& dirty)
{
    int found = -1;
    for (int i = 0; i < m_layers.size(); ++i) {
        if (m_layers.at(i).pageIndex == pageIndex) {
            found = i;
            break;
        }
    }
    if (found >= 0) {
        m_layers.move(found, m_layers.size() - 1);
    } else {
        if (m_layers.size() >= kKeptLayers)
            m_layers.removeFirst();
        m_layers.append(DrawingLayer());
        m_layers.last().pageIndex = pageIndex;
    }
    DrawingLayer& layer = m_layers.last();
    const bool current = !layer.image.isNull() && layer.geometry == geometry && layer.removals == removals
        && layer.painted <= units.size();
    if (!current) {
        layer.image = makeImage(geometry);
        layer.image.fill(Qt::transparent);
        layer.geometry = geometry;
        layer.removals = removals;
        layer.painted = 0;
    }
    if (layer.painted == 0)
        dirty = QRect(QPoint(0, 0), geometry.board);
    else
        dirty = paintedArea(units, layer.painted, geometry.offset, geometry.pageSize, geometry.board);
    if (layer.painted < units.size()) {
        QPainter painter(&layer.image);
        paintUnits(painter, units, layer.painted, geometry.offset, geometry.pageSize);
    }
    layer.painted = units.size();
    return layer;
}

const QImage& PageCanvas::render(const QSize& board, qreal dpr, int dpi, const QColor& background,
    const QImage& page, const QPoint& offset, int pageIndex, const DrawPageStore& store)
{
    const QVector<DrawLayer*> units = store.units(pageIndex);
    const quint64 removals = store.removals(pageIndex);
    Geometry geometry;
    geometry.board = board;
    geometry.dpr = dpr;
    geometry.dpi = dpi;
    geometry.offset = offset;
    geometry.pageSize = page.size();
    const bool same = m_valid && m_geometry == geometry && m_background == background
        && m_pageKey == page.cacheKey() && m_pageIndex == pageIndex && m_removals == removals
        && m_painted <= units.size();
    const int from = same ? m_painted : 0;

    QRect dirty;
    const DrawingLayer* layer = nullptr;
    if (!page.isNull() && units.size() >= kLayeredFrom)
        layer = &layerFor(pageIndex, geometry, removals, units, dirty);

    if (!same) {
        m_canvas = makeImage(geometry);
        m_canvas.fill(background);
        m_geometry = geometry;
        m_background = background;
        m_pageKey = page.cacheKey();
        m_pageIndex = pageIndex;
        m_removals = removals;
        m_valid = true;
        if (!page.isNull()) {
            QPainter painter(&m_canvas);
            painter.drawImage(offset, page);
            if (layer)
                painter.drawImage(0, 0, layer->image);
            else
                paintUnits(painter, units, 0, offset, page.size());
        }
    } else if (from < units.size() && !page.isNull()) {
        QPainter painter(&m_canvas);
        if (layer) {
            // The changed area laid anew from its parts, exactly as a fresh picture would show it.
            painter.setClipRect(dirty);
            painter.fillRect(dirty, background);
            painter.drawImage(offset, page);
            painter.drawImage(0, 0, layer->image);
        } else {
            paintUnits(painter, units, from, offset, page.size());
        }
    }
    m_painted = units.size();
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
