/*
 * Sends hand-made Qt events straight to a frameless window and checks the geometry, cursor or
 * handler calls that follow. Mouse positions are given on the desktop and turned into window
 * positions at the moment of sending, so a gesture stays consistent while the window moves under
 * it. A press decides whether the following moves drag, resize or do nothing, and a release ends
 * that, so gestures must be sent in the order press, move, release. The hit test and the desktop
 * limit are also called directly, with the same rectangle the shown windows start from.
 */
#include "utility/widget/basemainwidget.h"
#include "utility/widget/frameless.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

namespace {

// Sends a mouse event to a top-level window at a global position, with the local position that
// matches the window's current place (as the window system would).
bool sendMouse(QWidget* window, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
    Qt::MouseButtons buttons)
{
    // Worked out anew for each event: global (310, 240) is local (210, 140) while the window is at
    // (100, 100), but (180, 120) once it has been dragged to (130, 120).
    const QPoint local = global - window->geometry().topLeft();
    QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
    return QApplication::sendEvent(window, &event);
}

void press(QWidget* w, const QPoint& global, Qt::MouseButton button = Qt::LeftButton)
{
    // The pressed button is passed twice because Qt counts it among the held buttons during its
    // own press event.
    sendMouse(w, QEvent::MouseButtonPress, global, button, button);
}

void moveTo(QWidget* w, const QPoint& global, Qt::MouseButtons held = Qt::LeftButton)
{
    // A move has no button that caused it; only the held set tells a drag from a plain move, and
    // Qt::NoButton there means nothing is pressed.
    sendMouse(w, QEvent::MouseMove, global, Qt::NoButton, held);
}

void release(QWidget* w, const QPoint& global, Qt::MouseButton button = Qt::LeftButton)
{
    // By the time of a release Qt no longer lists the button as held, hence the empty set.
    sendMouse(w, QEvent::MouseButtonRelease, global, button, Qt::NoButton);
}

// Unlike the mouse helpers this takes a position inside the window, and it uses the same point as
// old and new position.
void hover(QWidget* w, const QPoint& local)
{
    QHoverEvent event(QEvent::HoverMove, local, local);
    QApplication::sendEvent(w, &event);
}

// A window that records what reaches its own event filter and handlers.
class RecordingWindow : public BaseMainWidget
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Recorded before the base class is asked, so a type is listed even when the base filter
        // then swallows the event. Events of other watched objects are left out.
        if (watched == this)
            filtered.append(event->type());
        return BaseMainWidget::eventFilter(watched, event);
    }
    QVector<QEvent::Type> filtered;
    int wheels = 0;
    int presses = 0;

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        ++wheels;
        event->accept();
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        // Passes the press on after counting it, so the window behaves as a plain BaseMainWidget
        // would.
        BaseMainWidget::mousePressEvent(event);
    }
};

// QRect counts its last pixel as inside: the right edge is 100 + 400 - 1 = 499 and the bottom edge
// 399. The expected sizes below depend on this.
const QRect kStart(100, 100, 400, 300);

} // namespace

class TestFrameLess : public QObject
{
    Q_OBJECT
private:
    // A shown window at kStart, kept on a 1000 x 800 desktop.
    void showWindow(BaseMainWidget& window)
    {
        window.setGeometry(kStart);
        // Replaces the bounds taken from the real screen, so the expected positions do not vary
        // with the machine running the test.
        window.frameLess()->setBounds(1000, 800, 50);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The tests press at fixed desktop positions worked out from kStart, so they only mean
        // something if the window system left the window exactly there.
        QCOMPARE(window.geometry(), kStart);
    }

private slots:
    void windowIsFramelessWithTheDesktopAsBounds()
    {
        BaseMainWidget window;
        QVERIFY(window.isWindow());
        QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(window.autoFillBackground());
        QVERIFY(!window.windowIcon().isNull());

        // Without further flags, a window given a parent is a child widget.
        BaseMainWidget child(&window);
        QVERIFY(!child.isWindow());

        // The desktop of the constructor: a drag far away stops 50 px inside it.
        const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
        window.setGeometry(kStart);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        press(&window, QPoint(300, 250));
        moveTo(&window, QPoint(300 + 5000, 250 + 5000));
        // The press is 200, 150 into the window, so without a limit the top-left would land at
        // (5100, 5100). The margin of 50 pulls it back to the desktop size less 50 on both axes.
        QCOMPARE(window.pos(), QPoint(desktop.width() - 50, desktop.height() - 50));
    }

    // Rows probe both sides of each limit: an offset of -5 still hits the left band while -6
    // misses, and x = 400 is one pixel past the last column, 399. At (5, 5) the answer is plain
    // Left, not the corner. Edges are stored as int to match what hitTest is compared with.
    void hitTest_data()
    {
        QTest::addColumn<QPoint>("offset"); // from the frame's top-left
        QTest::addColumn<int>("edge");
        QTest::newRow("top-left corner pixel") << QPoint(0, 0) << int(FrameLess::TopLeft);
        QTest::newRow("left band at the border") << QPoint(5, 5) << int(FrameLess::Left);
        QTest::newRow("top band") << QPoint(6, 3) << int(FrameLess::Top);
        QTest::newRow("left band outside the window") << QPoint(-5, 150) << int(FrameLess::Left);
        QTest::newRow("right band one pixel outside") << QPoint(400, 150) << int(FrameLess::Right);
        QTest::newRow("bottom band one pixel outside") << QPoint(200, 300) << int(FrameLess::Bottom);
        QTest::newRow("bottom-left") << QPoint(2, 298) << int(FrameLess::BottomLeft);
        QTest::newRow("bottom-right") << QPoint(398, 298) << int(FrameLess::BottomRight);
        QTest::newRow("top-right") << QPoint(398, 2) << int(FrameLess::TopRight);
        QTest::newRow("interior") << QPoint(200, 150) << int(FrameLess::None);
        QTest::newRow("too far outside") << QPoint(-6, 150) << int(FrameLess::None);
    }

    void hitTest()
    {
        QFETCH(QPoint, offset);
        QFETCH(int, edge);
        BaseMainWidget window;
        QCOMPARE(window.frameLess()->hitTest(kStart.topLeft() + offset, kStart), edge);
        window.setResizable(false);
        // The same point must give None once resizing is off, so each row also covers the switch,
        // including rows that were None already.
        QCOMPARE(window.frameLess()->hitTest(kStart.topLeft() + offset, kStart), int(FrameLess::None));
    }

    void dragInsideMovesTheWindow()
    {
        BaseMainWidget window;
        showWindow(window);
        press(&window, QPoint(300, 250));
        moveTo(&window, QPoint(330, 270));
        // The pointer went from (300, 250) to (330, 270), and the window follows by the same (30,
        // 20).
        QCOMPARE(window.geometry(), kStart.translated(30, 20));
        moveTo(&window, QPoint(310, 240));
        // Offsets count from the press, not from the previous move: (310, 240) less (300, 250) is
        // (10, -10), whatever happened in between.
        QCOMPARE(window.geometry(), kStart.translated(10, -10));
        release(&window, QPoint(310, 240));
        // No button is held after the release, so this move must leave the window alone.
        moveTo(&window, QPoint(400, 400), Qt::NoButton);
        QCOMPARE(window.geometry(), kStart.translated(10, -10));

        // Another button neither drags nor resizes.
        press(&window, QPoint(300, 250), Qt::RightButton);
        moveTo(&window, QPoint(350, 300), Qt::RightButton);
        QCOMPARE(window.geometry(), kStart.translated(10, -10));
    }

    // The limit keeps 50 px of the window on the desktop. To the right the left edge stops at 1000
    // - 50 = 950, to the left at 50 - 400 = -350; upwards the top stops at 50 - 300 = -250,
    // downwards at 800 - 50 = 750. The last row stays within these limits and is not changed.
    void dragKeepsPartOfTheWindowOnTheDesktop_data()
    {
        QTest::addColumn<QPoint>("drag");
        QTest::addColumn<QPoint>("expectedTopLeft");
        // Desktop 1000 x 800, window 400 x 300, margin 50.
        QTest::newRow("far right") << QPoint(5000, 0) << QPoint(950, 100);
        QTest::newRow("far left") << QPoint(-5000, 0) << QPoint(-350, 100);
        QTest::newRow("far up") << QPoint(0, -5000) << QPoint(100, -250);
        QTest::newRow("far down") << QPoint(0, 5000) << QPoint(100, 750);
        QTest::newRow("inside") << QPoint(-100, 200) << QPoint(0, 300);
    }

    void dragKeepsPartOfTheWindowOnTheDesktop()
    {
        QFETCH(QPoint, drag);
        QFETCH(QPoint, expectedTopLeft);
        BaseMainWidget window;
        showWindow(window);
        press(&window, QPoint(300, 250));
        moveTo(&window, QPoint(300, 250) + drag);
        QCOMPARE(window.pos(), expectedTopLeft);
        QCOMPARE(window.size(), kStart.size());
        // The limit is a function of its own, so it is checked with the same numbers and must
        // agree with the real drag.
        QCOMPARE(
            FrameLess::keptOnDesktop(kStart.topLeft() + drag, kStart.size(), 1000, 800, 50), expectedTopLeft);
    }

    // The dragged edge lands on the pointer itself rather than moving by the drag distance. Left:
    // 103 - 40 = 63, and with the right edge still at 499 the width is 499 - 63 + 1 = 437. Right:
    // 498 + 50 = 548 gives 548 - 100 + 1 = 449, not 450, since the press was one pixel inside the
    // edge.
    void pressOnAnEdgeResizes_data()
    {
        QTest::addColumn<QPoint>("pressAt"); // global
        QTest::addColumn<QPoint>("moveBy");
        QTest::addColumn<QRect>("expected"); // the edge follows the pointer
        QTest::newRow("left edge outwards") << QPoint(103, 250) << QPoint(-40, 0) << QRect(63, 100, 437, 300);
        QTest::newRow("right edge") << QPoint(498, 250) << QPoint(50, 0) << QRect(100, 100, 449, 300);
        QTest::newRow("bottom edge") << QPoint(300, 398) << QPoint(0, 30) << QRect(100, 100, 400, 329);
        QTest::newRow("top edge") << QPoint(300, 102) << QPoint(0, -20) << QRect(100, 82, 400, 318);
        QTest::newRow("bottom-right corner")
            << QPoint(498, 398) << QPoint(20, 10) << QRect(100, 100, 419, 309);
    }

    void pressOnAnEdgeResizes()
    {
        QFETCH(QPoint, pressAt);
        QFETCH(QPoint, moveBy);
        QFETCH(QRect, expected);
        BaseMainWidget window;
        showWindow(window);
        press(&window, pressAt);
        moveTo(&window, pressAt + moveBy);
        QCOMPARE(window.geometry(), expected);
        release(&window, pressAt + moveBy);
        QCOMPARE(window.geometry(), expected);
    }

    void notResizableNeitherMovesNorResizesFromTheEdge()
    {
        BaseMainWidget window;
        window.setResizable(false);
        showWindow(window);
        press(&window, QPoint(103, 250)); // 3 px inside the left edge: outside the drag area
        moveTo(&window, QPoint(63, 250));
        QCOMPARE(window.geometry(), kStart);
        // Dragging from inside still works.
        release(&window, QPoint(63, 250));
        // (300, 250) is well inside the window, so the press starts a drag even though resizing is
        // off.
        press(&window, QPoint(300, 250));
        moveTo(&window, QPoint(320, 250));
        QCOMPARE(window.geometry(), kStart.translated(20, 0));
    }

    void resizeStopsAtTheMinimumSize()
    {
        BaseMainWidget window;
        window.setMinimumSize(300, 200);
        showWindow(window);

        // The right edge dragged far left: the window stays at its minimum width, the left in place.
        press(&window, QPoint(498, 250));
        moveTo(&window, QPoint(250, 250));
        // The pointer at 250 asks for a width of 151; the result is the minimum of 300.
        QCOMPARE(window.geometry(), QRect(100, 100, 300, 300));
        release(&window, QPoint(250, 250));

        // The left edge dragged past the minimum: the left edge stays where the window is.
        press(&window, QPoint(103, 250));
        moveTo(&window, QPoint(300, 250));
        // The window is already 300 wide, so any move of the left edge to the right would go below
        // the minimum. It must not push the whole window along instead.
        QCOMPARE(window.geometry().left(), 100);
        QCOMPARE(window.width(), 300);

        // The top edge below the minimum height keeps the top.
        release(&window, QPoint(300, 250));
        press(&window, QPoint(250, 102));
        moveTo(&window, QPoint(250, 350));
        QCOMPARE(window.geometry().top(), 100);
        // A top edge at 350 would leave a height of 50. The step is refused as a whole: the height
        // stays 300 and does not shrink to the minimum of 200.
        QCOMPARE(window.height(), 300);
    }

    void hoverShowsTheResizeCursors()
    {
        BaseMainWidget window;
        showWindow(window);
        hover(&window, QPoint(1, 150));
        QCOMPARE(window.cursor().shape(), Qt::SizeHorCursor);
        hover(&window, QPoint(200, 299));
        QCOMPARE(window.cursor().shape(), Qt::SizeVerCursor);
        // The top-left corner uses the falling diagonal, the top-right corner below the rising
        // one.
        hover(&window, QPoint(1, 1));
        QCOMPARE(window.cursor().shape(), Qt::SizeFDiagCursor);
        hover(&window, QPoint(398, 1));
        QCOMPARE(window.cursor().shape(), Qt::SizeBDiagCursor);
        hover(&window, QPoint(200, 150));
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);

        // Leaving the window while not pressed restores the normal cursor.
        hover(&window, QPoint(1, 150));
        QCOMPARE(window.cursor().shape(), Qt::SizeHorCursor);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&window, &leave);
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);

        // A maximised window shows no resize cursor.
        window.showMaximized();
        // The state change may need a round trip to the window system, so it is polled.
        QTRY_VERIFY(window.isMaximized());
        hover(&window, QPoint(1, 150));
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
    }

    void otherEventsReachTheWindowsOwnFilter()
    {
        RecordingWindow window;
        showWindow(window);

        // The local point (200, 150) is the global (300, 250) less the window position.
        QWheelEvent wheel(QPointF(200, 150), QPointF(300, 250), QPoint(), QPoint(0, 120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&window, &wheel);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&window, &key);
        sendMouse(&window, QEvent::MouseButtonDblClick, QPoint(300, 250), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(window.filtered.contains(QEvent::Wheel));
        QVERIFY(window.filtered.contains(QEvent::KeyPress));
        QVERIFY(window.filtered.contains(QEvent::MouseButtonDblClick));
        // Being seen by the filter is not enough: exactly one call of the handler shows that the
        // event was passed on, and only once.
        QCOMPARE(window.wheels, 1); // not consumed on the way

        // Presses, moves and releases of the window are the filter's.
        window.filtered.clear();
        window.presses = 0; // the double click's own handler counts as a press
        press(&window, QPoint(300, 250));
        moveTo(&window, QPoint(301, 250));
        release(&window, QPoint(301, 250));
        QVERIFY(!window.filtered.contains(QEvent::MouseButtonPress));
        QVERIFY(!window.filtered.contains(QEvent::MouseMove));
        // The press was swallowed before delivery, so the window's own handler never ran.
        QCOMPARE(window.presses, 0);
    }

    void closeEmitsTheCloseSignal()
    {
        BaseMainWidget window;
        showWindow(window);
        // The spy must exist before close() is called, or the signal would be missed.
        QSignalSpy closed(&window, &BaseMainWidget::signal_close);
        QVERIFY(window.close());
        QCOMPARE(closed.count(), 1);
        QVERIFY(!window.isVisible());
    }
};

// Widgets need a full QApplication, which this main creates.
QTEST_MAIN(TestFrameLess)
#include "test_frameless.moc"
