#pragma once

#include "session/lessoncontext.h"

#include <QJsonArray>
#include <QPoint>
#include <QString>
#include <QVector>
#include <memory>
class UserList;
class WidgetWhiteBoard;

// Drives a whiteboard the way a user does (mouse events at board positions, keys into the text
// box) and describes what it holds, for the tests, the board peer helper and the benchmarks.
namespace BoardDriver {

// The lesson of the member list as it stands (own uid and role from its current member), handed to
// the board, which shares it.
LessonPtr enterLesson(WidgetWhiteBoard* board, UserList* members, const QString& classId);

// A position on the page image, in board coordinates.
QPoint onPage(const WidgetWhiteBoard* board, const QPoint& imagePoint);
// Presses at the first point, moves through the others and releases at the last (board positions;
// pen mode must be on). Returns the steady-clock time in ns at which the release was delivered.
qint64 drawStroke(WidgetWhiteBoard* board, const QVector<QPoint>& boardPoints);
// A stroke of `count` points on the page image, every point more than the pen's step from the one
// before, starting near `start` (image pixels), in board positions.
QVector<QPoint> strokePath(const WidgetWhiteBoard* board, int count, const QPoint& start);
// Opens a text box at `at`, types text and commits it by a click at `commitAt` (board positions;
// text mode must be on).
void typeText(WidgetWhiteBoard* board, const QPoint& at, const QString& text, const QPoint& commitAt);
// A left click (press and release) at a board position.
void click(WidgetWhiteBoard* board, const QPoint& at);

// Every drawing of every page: {page, owner, kind ("stroke" or "text"), points, first [x, y],
// last [x, y], text, rect [left, top, right, bottom], fontSize, color (#aarrggbb)}.
QJsonArray describeUnits(const WidgetWhiteBoard* board);

// The steady clock (the same in every process of the machine), in ns.
qint64 monotonicNs();

} // namespace BoardDriver
