#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QWidget>

namespace Ui {
class TextInputBox;
}

// The small editor the whiteboard opens where the user clicks in text mode. It types in the pen
// colour, grows to the right with its text up to its maximum width (the board sets it to the right
// edge of the page image), then breaks over-long lines into real line breaks and grows downward.
// Its 4-pixel margin is a handle that drags it within the board.
class TextInputBox : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kExtraWidth = 22;
    static constexpr int kExtraHeight = 22;
    // The box is never narrower than this many average characters beside its reserve, so a line
    // always has room for a character or two.
    static constexpr int kMinimumColumns = 2;

    TextInputBox(
        QWidget* parent, const QColor& color, int pointSize, const QString& family, int style, int weight);
    ~TextInputBox() override;

    QString getPlainText() const;
    QString getFontFamily() const;
    int getFontStyle() const;
    int getFontWeight() const;
    // The font's line spacing + the extra height.
    int getLineHeight() const;
    // The text area in the parent's coordinates: the editor's place in the box + the box's place,
    // the widest line's width by the lines' height.
    QRect getEditRect() const;
    int lineCount() const { return m_lineCount; }
    int widestLineWidth() const { return m_widestLineWidth; }
    int minimumTextWidth() const { return m_minimumTextWidth; }

    // The widest the box may grow; never less than its smallest useful width.
    void setBoxMaximumWidth(int width);
    static QString mergeLines(const QStringList& lines, const QString& separator);
    void setTextFont(int pointSize, const QString& family, int style, int weight);

public slots:
    void on_textEdit_textChanged();
    void slot_blockCountChanged(int newBlockCount);
    void mouseIn();
    void mouseOut();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int smallestWidth() const;

    Ui::TextInputBox* ui;
    int m_lineCount = 0;
    int m_widestLineWidth = 0;
    int m_minimumTextWidth = 0;
    bool m_rewriting = false; // the box is replacing the editor's text with the broken lines
    bool m_dragging = false;
    QPoint m_dragGrab; // where in the box the drag took hold
};
