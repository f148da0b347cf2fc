#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QVector>

class DrawLayer;
class QDeadlineTimer;
class DrawPageStore;

// What the board shows behind its controls, kept as one picture: the board colour, the page image
// at its offset and the page's drawings in store order. Drawings added since the last call are
// painted onto the picture alone; anything else (another page, image, offset, size, or a drawing
// taken off the page) paints it anew. So showing a new stroke costs that stroke, not the whole page.
//
// A page with many drawings also keeps them on a see-through picture of its own, at the board's
// geometry: painting such a page anew (a turn back to it, a scroll) lays that picture over the page
// instead of drawing every unit again, so a turn costs what the new page needs, not what was ever
// drawn on it. The picture is drawn again only when the geometry changes or drawings leave the page.
//
// One render paints drawings for at most about kPaintBudgetMs (always at least one): a page of
// thousands of drawings, or a burst of arrivals, is painted over several renders, and isBehind()
// tells the caller to render again soon. So no paint holds the interface thread for long, however
// much another member sent.
class PageCanvas
{
public:
    static constexpr int kPaintBudgetMs = 30;
    // Pages with at least this many drawings keep them on a picture of their own.
    static constexpr int kLayeredFrom = 64;
    // Pictures of drawings kept at once, for the pages shown most recently.
    static constexpr int kKeptLayers = 6;

    // The picture for a board of `board` size (device-independent pixels, drawn at `dpr`, text at
    // the board's logical `dpi`).
    const QImage& render(const QSize& board, qreal dpr, int dpi, const QColor& background, const QImage& page,
        const QPoint& offset, int pageIndex, const DrawPageStore& store);
    // The last render left drawings of its page unpainted (its budget was spent): render again.
    bool isBehind() const { return m_behind; }
    // Forgets the picture and the pages' pictures of drawings; the next render paints anew.
    void invalidate();
    // Pages whose drawings are kept on a picture of their own, least recently shown first.
    QList<int> layeredPages() const;

private:
    struct Geometry
    {
        QSize board;
        qreal dpr = 0.0;
        int dpi = 0;
        QPoint offset;
        QSize pageSize;
        bool operator==(const Geometry& other) const
        {
            return board == other.board && dpr == other.dpr && dpi == other.dpi && offset == other.offset
                && pageSize == other.pageSize;
        }
    };
    struct DrawingLayer
    {
        int pageIndex = -1;
        Geometry geometry;
        quint64 removals = 0;
        int painted = 0;
        QImage image;
    };

    static QImage makeImage(const Geometry& geometry);
    // The page's picture of drawings brought up to its units (as far as the deadline lets it);
    // `dirty` receives the board area whose pixels changed on it.
    DrawingLayer& layerFor(int pageIndex, const Geometry& geometry, quint64 removals,
        const QVector<DrawLayer*>& units, const QDeadlineTimer& deadline, QRect& dirty);

    QImage m_canvas;
    bool m_valid = false;
    Geometry m_geometry;
    QColor m_background;
    qint64 m_pageKey = 0;
    int m_pageIndex = -1;
    quint64 m_removals = 0;
    int m_painted = 0; // drawings of the page on the picture
    bool m_behind = false;
    QList<DrawingLayer> m_layers; // least recently shown first
};
