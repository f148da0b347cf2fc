#pragma once

#include <QFontMetrics>
#include <QString>
#include <QStringList>

// How the whiteboard's text box breaks lines that no longer fit its width: by characters, widest
// line first, into real line breaks. A piece is never empty and a line of one character is left as
// it is, so the breaking always ends, however narrow the box.
class TextLineBreaker
{
public:
    // `boxWidth` is the box's width; a line fits when its pixel width + `reserve` (the room the box
    // keeps beside its text) is at most boxWidth.
    TextLineBreaker(const QFontMetrics& metrics, int boxWidth, int reserve);

    bool fits(const QString& line) const;
    // The pieces of one line: each as long as fits, each at least one character.
    QStringList breakLine(const QString& line) const;
    // Breaks every line that does not fit (and has more than one character), widest first. Returns
    // how many line breaks were added.
    int breakLines(QStringList& lines) const;

    // Where a cursor at `position` of `before` lies in `after`, when `after` is `before` with line
    // breaks inserted.
    static int mapPosition(const QString& before, const QString& after, int position);

private:
    QFontMetrics m_metrics;
    int m_boxWidth;
    int m_reserve;
};
