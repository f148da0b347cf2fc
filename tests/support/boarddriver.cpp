/*
 * Plays a user's mouse and keyboard on a whiteboard widget and reads the resulting drawings back
 * as JSON. Strokes and clicks go through one send helper that delivers events directly, so the
 * board has handled them when a call returns. Points are in board coordinates; onPage converts
 * from page image coordinates, and strokePath uses it to make paths ready for drawStroke.
 * describeUnits then lists what the board's store holds.
 */
#include "support/boarddriver.h"

#include "biz/whiteboard/drawunit.h"
#include "session/lessoncontext.h"
#include "utility/userlist.h"
#include "widget/textinputbox.h"
#include "widget/widgetwhiteboard.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QMouseEvent>
#include <QTextEdit>
#include <QtMath>
#include <QtTest>
#include <chrono>

namespace BoardDriver {

qint64 monotonicNs()
{
    // The steady clock doesn't jump when the system time is changed. Its zero point is arbitrary,
    // so only differences between two readings mean something.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

LessonPtr enterLesson(WidgetWhiteBoard* board, UserList* members, const QString& classId)
{
    // Without a member list the lesson gets an empty uid and, by the default user, whatever type
    // that carries; type 2 sets the second argument to true.
    const UserInfo self = members ? members->getCurUser() : UserInfo();
    if (members && !classId.isEmpty())
        members->setClassId(classId);
    auto lesson = std::make_shared<const LessonContext>(self.uid, self.userType == 2, members);
    board->setLesson(lesson);
    return lesson;
}

QPoint onPage(const WidgetWhiteBoard* board, const QPoint& imagePoint)
{
    return board->imageOffset() + imagePoint;
}

namespace {
// button is the one that changed and buttons are those held afterwards: a move has none changed
// but the left one held, a release the reverse.
void send(WidgetWhiteBoard* board, QEvent::Type type, const QPoint& at, Qt::MouseButton button,
    Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, board->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(board, &event);
}
} // namespace

qint64 drawStroke(WidgetWhiteBoard* board, const QVector<QPoint>& boardPoints)
{
    if (boardPoints.isEmpty())
        return 0;
    send(board, QEvent::MouseButtonPress, boardPoints.first(), Qt::LeftButton, Qt::LeftButton);
    // The last point is left to the release. Three points give a press, one move and a release; a
    // single point gives a press and release on the same spot.
    for (int i = 1; i + 1 < boardPoints.size(); ++i)
        send(board, QEvent::MouseMove, boardPoints.at(i), Qt::NoButton, Qt::LeftButton);
    // Taken just before the release is sent, so time measured from it includes the board's own
    // handling of the release.
    const qint64 released = monotonicNs();
    send(board, QEvent::MouseButtonRelease, boardPoints.last(), Qt::LeftButton, Qt::NoButton);
    return released;
}

QVector<QPoint> strokePath(const WidgetWhiteBoard* board, int count, const QPoint& start)
{
    QVector<QPoint> points;
    const int height = board->pageImage().height();
    // Keeps 10 pixels free at the bottom: height 480 and a start at 20 give 112 rows, the last at
    // y 464. At least one row is kept, as the loop divides by this number.
    const int rows = qMax(1, (height - start.y() - 10) / 4);
    for (int i = 0; i < count; ++i) {
        // Down the page in 4-pixel steps, a new column every `rows` points.
        const int column = i / rows;
        const int row = i % rows;
        // The sine sways each column by at most 12 pixels either way, so columns 40 apart never
        // touch.
        const int x = start.x() + column * 40 + int(12 * qSin(row / 6.0));
        const int y = start.y() + row * 4;
        points.append(onPage(board, QPoint(x, y)));
    }
    return points;
}

void click(WidgetWhiteBoard* board, const QPoint& at)
{
    send(board, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(board, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

void typeText(WidgetWhiteBoard* board, const QPoint& at, const QString& text, const QPoint& commitAt)
{
    click(board, at);
    TextInputBox* box = board->inputBox();
    // If the click opened no box, nothing is typed and the closing click isn't sent either.
    if (!box)
        return;
    auto* editor = box->findChild<QTextEdit*>(QStringLiteral("textEdit"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // Return goes between lines only, so "a\nb" types a, Return, b.
        if (i > 0)
            QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, lines.at(i));
    }
    click(board, commitAt);
}

QJsonArray describeUnits(const WidgetWhiteBoard* board)
{
    QJsonArray all;
    const DrawPageStore& store = board->drawings();
    for (int page : store.pages()) {
        for (const DrawLayer* unit : store.units(page)) {
            QJsonObject object;
            object.insert(QStringLiteral("page"), page);
            object.insert(QStringLiteral("owner"), unit->uid());
            object.insert(QStringLiteral("color"), unit->color().name(QColor::HexArgb));
            if (const auto* stroke = dynamic_cast<const DrawUnit*>(unit)) {
                object.insert(QStringLiteral("kind"), QStringLiteral("stroke"));
                object.insert(QStringLiteral("points"), stroke->points().size());
                if (!stroke->points().isEmpty()) {
                    const QPoint first = stroke->points().first();
                    const QPoint last = stroke->points().last();
                    object.insert(QStringLiteral("first"), QJsonArray {first.x(), first.y()});
                    object.insert(QStringLiteral("last"), QJsonArray {last.x(), last.y()});
                }
            } else if (const auto* text = dynamic_cast<const TextUnit*>(unit)) {
                object.insert(QStringLiteral("kind"), QStringLiteral("text"));
                object.insert(QStringLiteral("text"), text->text());
                object.insert(QStringLiteral("fontSize"), text->fontSize());
                // QRect's right and bottom are inclusive: left 10 and width 50 give right 59.
                const QRect r = text->rect();
                object.insert(QStringLiteral("rect"), QJsonArray {r.left(), r.top(), r.right(), r.bottom()});
            }
            all.append(object);
        }
    }
    return all;
}

} // namespace BoardDriver
