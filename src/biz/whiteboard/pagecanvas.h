#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>

class DrawPageStore;

// What the board shows behind its controls, kept as one picture: the board colour, the page image
// at its offset and the page's drawings in store order. Drawings added since the last call are
// painted onto the picture alone; anything else (another page, image, offset, size, or a drawing
// taken away) paints it anew. So showing a new stroke costs that stroke, not the whole page.
class PageCanvas
{
public:
    // The picture for a board of `board` size (device-independent pixels, drawn at `dpr`, text at
    // the board's logical `dpi`).
    const QImage& render(const QSize& board, qreal dpr, int dpi, const QColor& background, const QImage& page,
        const QPoint& offset, int pageIndex, const DrawPageStore& store);
    // Forgets the picture; the next render paints it anew.
    void invalidate() { m_valid = false; }

private:
    QImage m_canvas;
    bool m_valid = false;
    QSize m_board;
    qreal m_dpr = 0.0;
    int m_dpi = 0;
    QColor m_background;
    qint64 m_pageKey = 0;
    QPoint m_offset;
    int m_pageIndex = -1;
    quint64 m_removals = 0;
    int m_painted = 0; // drawings of the page on the picture
};
