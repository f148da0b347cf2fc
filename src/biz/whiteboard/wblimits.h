#pragma once

#include <QString>

struct WbStroke;
struct WbText;

// What another member's drawing may be, checked where it enters (WbMessageCodec's readers and
// DrawPageStore::addReceived): the points of one stroke message, the pen width, the characters of a
// text box and the drawings a page keeps. Read from the start-up configuration ("whiteboard/..."
// keys); a missing, zero or negative value keeps the default. The defaults lie far above what this
// client sends (strokes go in messages of 50 points, a pen of 3 pixels, text boxes of at most
// kDefaultMaxTextChars characters as typed) so only a hostile or broken sender meets them.
struct WbLimits
{
    static constexpr int kDefaultMaxStrokePoints = 5000;
    static constexpr int kDefaultMaxPenWidth = 100;
    static constexpr int kDefaultMaxTextChars = 5000;
    static constexpr int kDefaultMaxDrawingsPerPage = 2000;

    int maxStrokePoints = kDefaultMaxStrokePoints;
    int maxPenWidth = kDefaultMaxPenWidth; // pixels of the board
    int maxTextChars = kDefaultMaxTextChars;
    int maxDrawingsPerPage = kDefaultMaxDrawingsPerPage;

    // whiteboard/max_stroke_points, max_pen_width, max_text_chars, max_drawings_per_page.
    static WbLimits fromConfig();

    // Why a received stroke with `points` points and pen `penWidth` is refused; empty when it is
    // within the bounds. A stroke over a bound is dropped whole, never cut: a cut stroke would show
    // something its sender never drew.
    QString strokeFault(int points, int penWidth) const;
    // The longest stroke text (a message's compact JSON `objectdetail`) that can hold
    // maxStrokePoints points: a longer one is refused before it is parsed.
    int maxStrokeDetailChars() const;
    // Why a received text box of `chars` characters is refused; empty when it is within the bound.
    QString textFault(int chars) const;
};
