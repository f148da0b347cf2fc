/*
 * Checks how the mouse-aware widgets turn input into signals and movement. Synthetic events go
 * straight to a widget through QApplication::sendEvent(), which handles them before it returns, so
 * signal counts and positions can be read on the next line. The tests share no widget: every test
 * builds its own and watches it with signal spies made before the first event. The drag test is
 * the one that shows a window, because it works in global coordinates. The check box test sets
 * states directly instead of sending events.
 */
#include "utility/widget/clickablelabel.h"
#include "utility/widget/iwidget.h"
#include "utility/widget/usercheckbox.h"
#include "utility/widget/widgetdragmove.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Counts the calls of the virtual slots, so that a test can compare them with the signals that a
// spy saw and notice one happening without the other.
class CountingWidget : public IWidget
{
public:
    using IWidget::IWidget;
    void mouseIn() override { ++ins; }
    void mouseOut() override { ++outs; }
    void mouseDoubleClick() override { ++doubleClicks; }
    int ins = 0;
    int outs = 0;
    int doubleClicks = 0;
};

// The position is given in global coordinates and mapped to the widget at the time of the call. A
// drag moves the widget between events, so a local position worked out beforehand would be off.
void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
    Qt::MouseButtons buttons)
{
    const QPoint local = widget->mapFromGlobal(global);
    QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestMouseAwareWidgets : public QObject
{
    Q_OBJECT
private slots:
    void enterAndLeaveSignals()
    {
        CountingWidget widget;
        QSignalSpy in(&widget, &IWidget::signal_mouseIn);
        QSignalSpy out(&widget, &IWidget::signal_mouseOut);
        QEvent enter(QEvent::Enter);
        QEvent leave(QEvent::Leave);

        QApplication::sendEvent(&widget, &enter);
        QApplication::sendEvent(&widget, &enter); // no leave in between: nothing new
        QCOMPARE(in.count(), 1);
        QVERIFY(widget.isMouseInside());
        QApplication::sendEvent(&widget, &leave);
        QApplication::sendEvent(&widget, &leave);
        // Leaves are not filtered as enters are: two enters in a row gave one signal, two leaves
        // give two.
        QCOMPARE(out.count(), 2);
        QVERIFY(!widget.isMouseInside());
        QApplication::sendEvent(&widget, &enter);
        // The leave reset the inside state, so this enter counts again: one from the first pair
        // and one now.
        QCOMPARE(in.count(), 2);
        // Each signal runs the widget's own virtual slot.
        QCOMPARE(widget.ins, 2);
        QCOMPARE(widget.outs, 2);
    }

    void doubleClickWithTheLeftButtonOnly_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("expected");
        QTest::newRow("left") << int(Qt::LeftButton) << 1;
        QTest::newRow("left and right") << int(Qt::LeftButton | Qt::RightButton) << 0;
        QTest::newRow("right") << int(Qt::RightButton) << 0;
    }

    void doubleClickWithTheLeftButtonOnly()
    {
        QFETCH(int, buttons);
        QFETCH(int, expected);
        CountingWidget widget;
        QSignalSpy doubleClick(&widget, &IWidget::signal_mouseDoubleClick);
        // The button that caused the event is the left one in every row. The rows differ in the
        // held buttons alone, so a right button held as well is enough to suppress the signal.
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
            Qt::MouseButtons(buttons), Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
        QCOMPARE(doubleClick.count(), expected);
        QCOMPARE(widget.doubleClicks, expected);
    }

    void dragMoveFollowsTheLeftButton()
    {
        QWidget parent;
        parent.setGeometry(100, 100, 400, 300);
        auto* box = new WidgetDragMove(&parent);
        box->setGeometry(50, 60, 80, 40);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // Taken after the window is exposed, when its place on the screen is known. All offsets
        // below count from this point, not from the previous move.
        const QPoint grab = box->mapToGlobal(QPoint(10, 10));

        // A right-button drag does nothing.
        sendMouse(box, QEvent::MouseButtonPress, grab, Qt::RightButton, Qt::RightButton);
        sendMouse(box, QEvent::MouseMove, grab + QPoint(30, 30), Qt::NoButton, Qt::RightButton);
        QCOMPARE(box->pos(), QPoint(50, 60));
        sendMouse(box, QEvent::MouseButtonRelease, grab + QPoint(30, 30), Qt::RightButton, Qt::NoButton);

        sendMouse(box, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
        sendMouse(box, QEvent::MouseMove, grab + QPoint(25, -15), Qt::NoButton, Qt::LeftButton);
        // The box follows the offset from the press: 50 + 25 = 75 and 60 - 15 = 45.
        QCOMPARE(box->pos(), QPoint(75, 45));
        // Past the left and bottom sides: no clamping while moving or at the release.
        sendMouse(box, QEvent::MouseMove, grab + QPoint(-200, 400), Qt::NoButton, Qt::LeftButton);
        // 50 - 200 = -150 and 60 + 400 = 460, which is below the parent's height of 300.
        QCOMPARE(box->pos(), QPoint(-150, 460));
        sendMouse(box, QEvent::MouseButtonRelease, grab + QPoint(-200, 400), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(box->pos(), QPoint(-150, 460));

        // Above the top: put back at the desktop's top (y 0) at the release, x kept.
        const QPoint again = box->mapToGlobal(QPoint(10, 10));
        // The grab point is read anew because the box now lies at (-150, 460).
        sendMouse(box, QEvent::MouseButtonPress, again, Qt::LeftButton, Qt::LeftButton);
        sendMouse(box, QEvent::MouseMove, again + QPoint(100, -600), Qt::NoButton, Qt::LeftButton);
        // Still unclamped while the button is down: -150 + 100 = -50 and 460 - 600 = -140.
        QCOMPARE(box->pos(), QPoint(-50, -140));
        sendMouse(box, QEvent::MouseButtonRelease, again + QPoint(100, -600), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(box->pos(), QPoint(-50, 0));
    }

    void clickableLabelReportsPressAndClick()
    {
        ClickableLabel label;
        QSignalSpy pressed(&label, &ClickableLabel::pressed);
        QSignalSpy clicked(&label, &ClickableLabel::clicked);

        // A release without a press emits nothing.
        sendMouse(&label, QEvent::MouseButtonRelease, QPoint(1, 1), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(clicked.count(), 0);

        // Pressed, then released off the label: still a click (of any button).
        sendMouse(&label, QEvent::MouseButtonPress, QPoint(1, 1), Qt::RightButton, Qt::RightButton);
        QCOMPARE(pressed.count(), 1);
        sendMouse(&label, QEvent::MouseButtonRelease, QPoint(900, 900), Qt::RightButton, Qt::NoButton);
        QCOMPARE(clicked.count(), 1);
        // The release before this one used up the press, so a further release adds no click.
        sendMouse(&label, QEvent::MouseButtonRelease, QPoint(1, 1), Qt::RightButton, Qt::NoButton);
        QCOMPARE(clicked.count(), 1);
    }

    void userCheckBoxReportsItsUid()
    {
        UserCheckBox box(QStringLiteral("Amy"));
        box.setUid(QStringLiteral("1001"));
        box.setUserType(1);
        box.setTristate(true);
        QSignalSpy changed(&box, &UserCheckBox::signal_stateChanged);
        // The box starts unchecked, so each of the three calls is a real change and gives one
        // signal.
        box.setCheckState(Qt::PartiallyChecked);
        box.setCheckState(Qt::Unchecked);
        box.setCheckState(Qt::Checked);
        QCOMPARE(changed.count(), 3);
        // The signal carries a bool, not the three-way state: partially checked is reported as
        // true, just like checked.
        QCOMPARE(changed.at(0), (QVariantList {QStringLiteral("1001"), true}));
        QCOMPARE(changed.at(1), (QVariantList {QStringLiteral("1001"), false}));
        QCOMPARE(changed.at(2), (QVariantList {QStringLiteral("1001"), true}));
        QCOMPARE(box.userType(), 1);
    }
};

QTEST_MAIN(TestMouseAwareWidgets)
#include "test_mouseawarewidgets.moc"
