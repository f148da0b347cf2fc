/*
 * Lets the user type into a floating editor that fits itself to its text. Each text change
 * measures the widest line, breaks lines that do not fit the box's present width and then resizes
 * the box from the measured width and the line count. getEditRect later builds the text area from
 * the line count and widest width stored by that step. The box also follows left-button drags on
 * itself, clamped to its parent.
 */
#include "widget/textinputbox.h"

#include "session/textlinebreaker.h"
#include "ui_textinputbox.h"
#include "utility/stringutility.h"
#include "utility/widget/stylesheetutil.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtDebug>
#include <algorithm>

TextInputBox::TextInputBox(
    QWidget* parent, const QColor& color, int pointSize, const QString& family, int style, int weight)
    : QWidget(parent)
    , ui(new Ui::TextInputBox)
{
    ui->setupUi(this);
    // Closing the box deletes it, so text, font and rectangle have to be read before that.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->textEdit->setContextMenuPolicy(Qt::NoContextMenu);

    StyleSheetUtil().changeStyle(ui->textEdit, QStringLiteral("QTextEdit"), QStringLiteral("color"),
        QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(color.red())
            .arg(color.green())
            .arg(color.blue())
            .arg(color.alpha()));
    // The font is set first, because the sizes below are taken from its metrics.
    setTextFont(pointSize, family, style, weight);

    const QFontMetrics metrics(ui->textEdit->font());
    // Eight average characters serve twice: as the width of the empty box and as the room kept to
    // the right of the text when the box grows.
    m_minimumTextWidth = 8 * metrics.averageCharWidth();
    ui->textEdit->setFocus(Qt::OtherFocusReason);
    // With an average width of 8 and a line spacing of 16 the box starts at 64 + 22 = 86 by 32 +
    // 22 = 54.
    resize(m_minimumTextWidth + kExtraWidth, 2 * metrics.lineSpacing() + kExtraHeight);
    connect(ui->textEdit->document(), &QTextDocument::blockCountChanged, this,
        &TextInputBox::slot_blockCountChanged);
}

TextInputBox::~TextInputBox()
{
    delete ui;
}

QString TextInputBox::getPlainText() const
{
    return ui->textEdit->toPlainText();
}

QString TextInputBox::getFontFamily() const
{
    return ui->textEdit->font().family();
}

int TextInputBox::getFontStyle() const
{
    return static_cast<int>(ui->textEdit->font().style());
}

int TextInputBox::getFontWeight() const
{
    return ui->textEdit->font().weight();
}

int TextInputBox::getLineHeight() const
{
    return QFontMetrics(ui->textEdit->font()).lineSpacing() + kExtraHeight;
}

QRect TextInputBox::getEditRect() const
{
    const int lineSpacing = QFontMetrics(ui->textEdit->font()).lineSpacing();
    // Width and line count come from the last measured text change and are 0 before the first one.
    const QRect rect(ui->textEdit->pos() + pos(), QSize(m_widestLineWidth, lineSpacing * m_lineCount));
    qInfo().noquote() << QStringLiteral("EditRect: (%1, %2, %3, %4) lineNum:%5")
                             .arg(rect.x())
                             .arg(rect.y())
                             .arg(rect.width())
                             .arg(rect.height())
                             .arg(m_lineCount);
    return rect;
}

int TextInputBox::smallestWidth() const
{
    // With an average width of 8 this gives 3 * 8 + 22 = 46. The line breaker reserves 8 + 22 = 30
    // of it, which leaves 16, the two columns of kMinimumColumns.
    const int average = QFontMetrics(ui->textEdit->font()).averageCharWidth();
    return (kMinimumColumns + 1) * average + kExtraWidth;
}

void TextInputBox::setBoxMaximumWidth(int width)
{
    // A box that is already wider shrinks at once, and later resize calls are bounded by this
    // value.
    setMaximumWidth(std::max(width, smallestWidth()));
}

QString TextInputBox::mergeLines(const QStringList& lines, const QString& separator)
{
    const QString text = lines.join(separator);
    qInfo().noquote() << "mergeLines text:" << text;
    return text;
}

void TextInputBox::setTextFont(int pointSize, const QString& family, int style, int weight)
{
    QFont font = ui->textEdit->font();
    // QFont refuses a point size of 0 or less, so the editor's present size is kept then.
    if (pointSize > 0)
        font.setPointSize(pointSize);
    font.setFamily(family);
    font.setStyleHint(QFont::SansSerif);
    font.setStyle(static_cast<QFont::Style>(style));
    font.setWeight(weight);
    ui->textEdit->setFont(font);
}

void TextInputBox::on_textEdit_textChanged()
{
    if (m_rewriting)
        return; // the text this box wrote itself has been measured already
    const QFont font = ui->textEdit->font();
    const QFontMetrics metrics(font);
    const int average = metrics.averageCharWidth();
    const QString text = ui->textEdit->toPlainText();
    QStringList lines = text.split(QLatin1Char('\n'));

    int widestWidth = 0;
    int widestIndex = 0;
    StringUtility::getLongestLine(font, lines, widestWidth, widestIndex);
    qInfo().noquote() << "lines:" << lines;
    qInfo().noquote()
        << QStringLiteral("longestLine:%1 pixelWidth:%2").arg(lines.value(widestIndex)).arg(widestWidth);
    // Kept from before the break, because the second measurement overwrites widestWidth with the
    // narrower result.
    const int measuredWidth = widestWidth;

    // One average character is held free for the next keystroke. In a box stopped at 160 pixels,
    // with an average of 8, a line of 130 still fits (130 + 8 + 22 = 160) and one of 131 is
    // broken.
    if (widestWidth + average + kExtraWidth > width()) {
        const TextLineBreaker breaker(metrics, width(), average + kExtraWidth);
        // The text is replaced only if a line was really broken, since setPlainText clears the
        // undo history and moves the cursor to the start.
        if (breaker.breakLines(lines) > 0) {
            const QString broken = mergeLines(lines, QStringLiteral("\n"));
            // The cursor's place is carried over to the broken text before setPlainText resets it,
            // and capped at the length because QTextCursor refuses a position outside the
            // document.
            const int cursorPos
                = std::min(TextLineBreaker::mapPosition(text, broken, ui->textEdit->textCursor().position()),
                    broken.size());
            // setPlainText emits textChanged at once, so this slot is entered again inside the
            // call and returns at its first check.
            m_rewriting = true;
            ui->textEdit->setPlainText(broken);
            m_rewriting = false;
            QTextCursor cursor = ui->textEdit->textCursor();
            cursor.setPosition(cursorPos);
            ui->textEdit->setTextCursor(cursor);
            qInfo() << "cursorPos:" << cursorPos;
            StringUtility::getLongestLine(font, lines, widestWidth, widestIndex);
        }
    }
    // An empty text splits into one empty line, so the count is at least 1.
    m_lineCount = lines.size();
    m_widestLineWidth = widestWidth;
    // After a break the box keeps the width it was asked for before, bounded by its maximum width.
    resize(m_minimumTextWidth + measuredWidth + kExtraWidth,
        metrics.lineSpacing() * (m_lineCount + 1) + kExtraHeight);
}

void TextInputBox::slot_blockCountChanged(int newBlockCount)
{
    Q_UNUSED(newBlockCount)
}

void TextInputBox::mouseIn()
{
    setCursor(Qt::SizeAllCursor);
}

void TextInputBox::mouseOut()
{
    setCursor(Qt::IBeamCursor);
}

void TextInputBox::enterEvent(QEvent* event)
{
    QWidget::enterEvent(event);
    mouseIn();
}

void TextInputBox::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    mouseOut();
}

void TextInputBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_dragGrab = event->pos();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TextInputBox::mouseMoveEvent(QMouseEvent* event)
{
    // A move that arrives with the left button already up is passed on, even if m_dragging is
    // still set.
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Subtracting the grab point keeps the same spot under the pointer: a box at (100, 50) grabbed
    // at (5, 5), with the pointer now at (15, 8) in the box, moves to (110, 53).
    QPoint target = mapToParent(event->pos()) - m_dragGrab;
    // On a board 800 wide, a box 120 wide may go to x = 680. The upper bound is floored at 0,
    // because std::clamp needs its low bound not above its high one; a box larger than the board
    // stays at 0.
    if (QWidget* board = parentWidget()) {
        // The box stays within the board.
        target.setX(std::clamp(target.x(), 0, std::max(0, board->width() - width())));
        target.setY(std::clamp(target.y(), 0, std::max(0, board->height() - height())));
    }
    move(target);
    event->accept();
}

void TextInputBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
