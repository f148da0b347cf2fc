#include "session/textlinebreaker.h"

TextLineBreaker::TextLineBreaker(const QFontMetrics& metrics, int boxWidth, int reserve)
    : m_metrics(metrics)
    , m_boxWidth(boxWidth)
    , m_reserve(reserve)
{
}

bool TextLineBreaker::fits(const QString& line) const
{
    return m_metrics.horizontalAdvance(line) + m_reserve <= m_boxWidth;
}

QStringList TextLineBreaker::breakLine(const QString& line) const
{
    QStringList pieces;
    QString piece;
    for (const QChar c : line) {
        if (!piece.isEmpty() && !fits(piece + c)) {
            pieces.append(piece);
            piece.clear();
        }
        piece.append(c);
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces;
}

int TextLineBreaker::breakLines(QStringList& lines) const
{
    int added = 0;
    // Every break adds a line and a line holds at least one character, so this ends after at most
    // as many rounds as the text has characters.
    for (;;) {
        int widest = -1;
        int widestWidth = -1;
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines.at(i);
            if (line.size() < 2 || fits(line))
                continue;
            const int width = m_metrics.horizontalAdvance(line);
            if (width > widestWidth) {
                widest = i;
                widestWidth = width;
            }
        }
        if (widest < 0)
            return added;
        const QStringList pieces = breakLine(lines.takeAt(widest));
        for (int n = 0; n < pieces.size(); ++n)
            lines.insert(widest + n, pieces.at(n));
        added += pieces.size() - 1;
    }
}

int TextLineBreaker::mapPosition(const QString& before, const QString& after, int position)
{
    int i = 0;
    int j = 0;
    while (i < position && i < before.size() && j < after.size()) {
        if (after.at(j) == before.at(i)) {
            ++i;
            ++j;
        } else {
            ++j; // an inserted line break
        }
    }
    // A break inserted right at the cursor puts the cursor after it, at the start of the new line.
    while (i == position && j < after.size() && after.at(j) == QLatin1Char('\n')
        && (i >= before.size() || before.at(i) != QLatin1Char('\n')))
        ++j;
    return j;
}
