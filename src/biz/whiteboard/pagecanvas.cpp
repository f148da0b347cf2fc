#include "biz/whiteboard/pagecanvas.h"

#include "biz/whiteboard/drawpagestore.h"
#include "biz/whiteboard/drawunit.h"

#include <QPainter>

const QImage& PageCanvas::render(const QSize& board, qreal dpr, int dpi, const QColor& background,
    const QImage& page, const QPoint& offset, int pageIndex, const DrawPageStore& store)
{
    const QVector<DrawLayer*> units = store.units(pageIndex);
    const bool same = m_valid && m_board == board && m_dpr == dpr && m_dpi == dpi
        && m_background == background && m_pageKey == page.cacheKey() && m_offset == offset
        && m_pageIndex == pageIndex && m_removals == store.removals() && m_painted <= units.size();
    int from = m_painted;
    if (!same) {
        m_canvas = QImage(board * dpr, QImage::Format_ARGB32_Premultiplied);
        m_canvas.setDevicePixelRatio(dpr);
        if (dpi > 0) {
            // Point sizes of text come out as on the board itself.
            const int dotsPerMeter = qRound(dpi / 0.0254);
            m_canvas.setDotsPerMeterX(dotsPerMeter);
            m_canvas.setDotsPerMeterY(dotsPerMeter);
        }
        m_canvas.fill(background);
        m_board = board;
        m_dpr = dpr;
        m_dpi = dpi;
        m_background = background;
        m_pageKey = page.cacheKey();
        m_offset = offset;
        m_pageIndex = pageIndex;
        m_removals = store.removals();
        m_valid = true;
        from = 0;
    }
    if (from < units.size() || !same) {
        QPainter painter(&m_canvas);
        if (!same && !page.isNull())
            painter.drawImage(offset, page);
        if (!page.isNull()) {
            for (int i = from; i < units.size(); ++i)
                units.at(i)->paint(painter, offset.x(), offset.y(), page.width(), page.height());
        }
    }
    m_painted = units.size();
    return m_canvas;
}
