#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>

class QPainter;

// What users put on a courseware page: pen strokes and text boxes. Everything is stored in page
// units (1/10000 of the rendered page image's width or height, see WbCoordinates), so it lands on
// the same spot of the page whatever the zoom, and is painted onto the board given the page image's
// current offset and size. The board owns the units and deletes them through the virtual destructor.
class DrawLayer
{
public:
    DrawLayer(const QColor& color, const QString& uid);
    virtual ~DrawLayer();
    DrawLayer(const DrawLayer&) = delete;
    DrawLayer& operator=(const DrawLayer&) = delete;

    // Paints the unit with the caller's painter onto a page image whose top-left corner lies at
    // (offX, offY) and that is imageW x imageH pixels large.
    virtual void paint(QPainter& painter, int offX, int offY, int imageW, int imageH) const = 0;

    QColor color() const { return m_color; }
    QString uid() const { return m_uid; }
    // The two corners: left x1, top y1, right x2, bottom y2 (0, 0, -1, -1 until set).
    QRect rect() const;

    // A stored point in pixels of the board: values of at most 10000 on both axes are page units
    // and are scaled to the image; a point with a value above 10000 is taken as pixels. Then the
    // image offset is added.
    static QPoint resolvePoint(const QPoint& stored, int offX, int offY, int imageW, int imageH);
    // A pixel position relative to the page image, clamped to the image (0..imageW, 0..imageH) and
    // then converted to page units, so a local drawing never leaves the page.
    static QPoint clampToPageUnits(int x, int y, int imageW, int imageH);

protected:
    int m_x1 = 0;
    int m_y1 = 0;
    int m_x2 = -1;
    int m_y2 = -1;
    QColor m_color;
    QString m_uid;
};

// A drawing made of a list of points.
class DrawUnit : public DrawLayer
{
public:
    DrawUnit(int penWidth, const QColor& color, const QString& uid);

    // Drops any points and starts with (x, y), a pixel position on an image of imageW x imageH.
    virtual void setStart(int x, int y, int imageW, int imageH);
    // Appends the last point; the corners stay as they are.
    virtual void setEnd(int x, int y, int imageW, int imageH);
    virtual void appendPoint(int x, int y, int imageW, int imageH) = 0;
    // The unit's type on the wire (1 = pen stroke).
    virtual int type() const = 0;
    virtual bool isValid() const;

    int penWidth() const { return m_penWidth; }
    const QVector<QPoint>& points() const { return m_points; }

protected:
    int m_penWidth = 0;
    QVector<QPoint> m_points;
};

// A freehand pen stroke: consecutive points joined by line segments.
class DrawCurveUnit : public DrawUnit
{
public:
    static constexpr int kType = 1;

    DrawCurveUnit(int penWidth, const QColor& color, const QString& uid);

    void paint(QPainter& painter, int offX, int offY, int imageW, int imageH) const override;
    void appendPoint(int x, int y, int imageW, int imageH) override;
    // A point already in page units (a received stroke), stored as it is.
    void appendRawPoint(const QPoint& point);
    int type() const override { return kType; }
    // One point alone is no stroke.
    bool isValid() const override;
    // The board area the stroke paints (with the pen's width around it) when painted with these
    // arguments.
    QRect paintedRect(int offX, int offY, int imageW, int imageH) const;
};

// A text box: lines of text whose font is fitted to the box's height when painted.
class TextUnit : public DrawLayer
{
public:
    static constexpr int kDefaultWeight = 75; // bold

    TextUnit(const QColor& color, const QString& uid, const QString& fontFamily);

    void paint(QPainter& painter, int offX, int offY, int imageW, int imageH) const override;

    // The font size in 1/10000 of the image height from a point size on an image imageHeight high.
    void setFontSize(int size, int imageHeight);
    // A font size already in 1/10000 of the image height.
    void setFontSize(int pageUnits);
    void setStyle(int style) { m_style = style; }
    void setWeight(int weight) { m_weight = weight; }
    void setText(const QString& text) { m_text = text; }
    // Corners already in page units.
    void setRect(const QRect& rect);
    // A rectangle in pixels relative to the page image: each corner is clamped to the image and
    // converted to page units.
    void setRect(const QRect& rect, int imageW, int imageH);

    QString text() const { return m_text; }
    int fontSize() const { return m_fontSize; }
    QString fontFamily() const { return m_fontFamily; }
    int style() const { return m_style; }
    int weight() const { return m_weight; }

    // The pixel size of text typed on a page image imageHeight pixels high: that of the
    // courseware's body text (32 points on a 768-point page), never below a readable minimum.
    static int inputPixelSize(int imageHeight);
    // The family a text is drawn in when it names none: the program's own font.
    static QString defaultFontFamily();

    // The point size that makes `lineCount` lines of a font of `startPointSize` (measured as
    // `startLineSpacing` pixels per line) fill a box `boxHeight` pixels high; 0 when nothing fits.
    static int fittedPointSize(int startPointSize, int startLineSpacing, int lineCount, int boxHeight);

private:
    QString m_text;
    int m_fontSize = 0;
    QString m_fontFamily;
    int m_style = 0;
    int m_weight = kDefaultWeight;
};
