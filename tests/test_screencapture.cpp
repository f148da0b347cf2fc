/*
 * Drives a screen capture from the snapshot to its closing signal by sending mouse and key events
 * straight to the widgets, then checks the path reported and the picture written. A drag on
 * WidgetScreen selects a rectangle, and the left button's release opens WidgetCut, which runs an
 * event loop of its own. That release therefore does not return until the tool is done, so
 * whatever acts on the tool has to be queued on a timer beforehand. The tests share a red window
 * at a known place and a flag set by main; without an X screen only the geometry test does any
 * work.
 */
#include "support/xvfbserver.h"
#include "utility/pathutil.h"
#include "utility/widget/screencapturegeometry.h"
#include "utility/widget/widgetcut.h"
#include "utility/widget/widgetscreen.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

// Set by main: the tests that grab the screen need a real X screen.
bool g_haveXScreen = false;

const QColor kTargetColor(220, 40, 40);
// Covers x 200 to 499 and y 150 to 349. The picture checks rely on which points fall inside it.
const QRect kTarget(200, 150, 300, 200);

// Points are given in screen coordinates and mapped to the widget. `button` is the one that
// changed, none for a move, and `buttons` are those held afterwards. sendEvent is synchronous: it
// returns only when the handler has, including any event loop the handler runs.
void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
    Qt::MouseButtons buttons)
{
    QMouseEvent event(type, widget->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Presses, moves to the midpoint and then to the end, but leaves the button down. The caller sends
// the release, so it can first queue its action on the tool or release another button. From (350,
// 300) to (150, 200) the midpoint is (250, 250).
void drag(WidgetScreen* screen, const QPoint& from, const QPoint& to)
{
    sendMouse(screen, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    sendMouse(screen, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    sendMouse(screen, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
}

// Sends the release without a press, since the capture's widgets are expected to react to Escape
// on release.
void keyRelease(QWidget* widget, int key)
{
    QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Finds the tool among the application's top-level windows, as the tests hold no pointer to it. A
// hidden one, closed but perhaps not yet deleted, does not count; null means that none is open.
WidgetCut* openTool()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows)
        if (auto* cut = qobject_cast<WidgetCut*>(window))
            if (cut->isVisible())
                return cut;
    return nullptr;
}

// Runs `act` on the crop tool once it is open (from inside the tool's own event loop); gives up
// after 5 s.
void whenToolOpens(const std::function<void(WidgetCut*)>& act)
{
    // Timer and counter live on the heap because this function returns long before the tool opens;
    // the callback frees both. Callers pass lambdas that capture locals by reference, so those
    // locals must outlive the wait.
    auto* timer = new QTimer;
    auto* tries = new int(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        WidgetCut* cut = openTool();
        // 250 tries at 20 ms each make up the 5 s. When they run out, the callback cleans up
        // without calling `act`.
        if (!cut && ++*tries < 250)
            return;
        // Stopped before `act` runs, because `act` may open a dialog with its own loop. A timer
        // still running would fire in there, use the deleted counter and act a second time.
        timer->stop();
        timer->deleteLater();
        delete tries;
        if (cut)
            act(cut);
    });
    timer->start(20);
}

// Runs `answer` on the file dialog once it is open (it runs its own loop); after 5 s without one,
// closes whatever modal window there is, so that the test ends.
void answerFileDialog(const std::function<void(QFileDialog*)>& answer)
{
    auto* timer = new QTimer;
    auto* tries = new int(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, answer] {
        QFileDialog* found = nullptr;
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows)
            if (auto* dialog = qobject_cast<QFileDialog*>(window))
                if (dialog->isVisible())
                    found = dialog;
        // Same limit as for the tool: 250 tries at 20 ms.
        if (!found && ++*tries < 250)
            return;
        // Stopped and freed before the dialog is answered, so the answer is given once.
        timer->stop();
        timer->deleteLater();
        delete tries;
        if (found)
            answer(found);
        else if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    timer->start(20);
}

// A capture as a caller runs it, up to the window being shown; the result lands in `result`.
struct Capture
{
    Capture()
    {
        // Marks the window as modal without running exec, so showing it returns control to the
        // test, which can go on sending events.
        screen.setAttribute(Qt::WA_ShowModal);
        QObject::connect(&screen, &WidgetScreen::signal_quit, [this](const QString& path) {
            // An empty path means that the capture ended with nothing to pass on.
            result = path;
            ++ends;
        });
    }
    WidgetScreen screen;
    QString result;
    // Counts the reports, so a test can tell a capture still running, 0, from one that ended
    // exactly once, 1.
    int ends = 0;
};

} // namespace

class TestScreenCapture : public QObject
{
    Q_OBJECT
private:
    // Stays null without an X screen, where deleting it in cleanupTestCase does nothing.
    QWidget* m_target = nullptr;

private slots:
    void initTestCase()
    {
        // Returns instead of skipping: QSKIP in initTestCase would skip the whole class, including
        // the geometry test that needs no screen.
        if (!g_haveXScreen)
            return;
        // A plain coloured window at a known place, to be found in the snapshot.
        m_target = new QWidget(nullptr, Qt::FramelessWindowHint);
        m_target->setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, kTargetColor);
        m_target->setPalette(palette);
        m_target->setGeometry(kTarget);
        m_target->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_target));
        QScreen* screen = QGuiApplication::primaryScreen();
        // An exposed window need not have reached the screen yet, so this polls a real screen
        // pixel, (350, 250), the middle of the red window, until it shows the colour.
        QTRY_COMPARE(QColor(screen->grabWindow(0, 350, 250, 1, 1).toImage().pixel(0, 0)), kTargetColor);
    }

    void cleanupTestCase() { delete m_target; }

    void selectionIsTheSameWhicheverWayTheDragGoes_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        // The four rows drag between opposite corners of one rectangle, so all must give the same
        // selection.
        QTest::newRow("down-right") << QPoint(10, 20) << QPoint(110, 70);
        QTest::newRow("up-left") << QPoint(110, 70) << QPoint(10, 20);
        QTest::newRow("down-left") << QPoint(110, 20) << QPoint(10, 70);
        QTest::newRow("up-right") << QPoint(10, 70) << QPoint(110, 20);
    }

    void selectionIsTheSameWhicheverWayTheDragGoes()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        const QRect selection = ScreenCaptureGeometry::selection(from, to);
        // The size is the plain difference of the corners, 110 - 10 = 100 and 70 - 20 = 50. QRect
        // built from two corner points counts both ends and would give 101 by 51.
        QCOMPARE(selection, QRect(10, 20, 100, 50));
        const QRect tool = ScreenCaptureGeometry::toolGeometry(selection);
        // The tool adds 20 pixels above the selection and 25 below: the top goes from 20 to 0 and
        // the height from 50 to 95.
        QCOMPARE(tool, QRect(10, 0, 100, 95));
        // The way back must undo this exactly. QRect's bottom right is the last pixel inside, here
        // (109, 94), and the conversion has to allow for that to arrive at a width of 100 again.
        QCOMPARE(ScreenCaptureGeometry::selectionUnderTool(tool.topLeft(), tool.bottomRight()), selection);
    }

    void sendWritesTheSelectionAsAPicture()
    {
        if (!g_haveXScreen)
            QSKIP("no X screen (Xvfb is not installed)");
        Capture capture;
        capture.screen.grabScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&capture.screen));
        QCOMPARE(capture.screen.geometry(), QGuiApplication::primaryScreen()->virtualGeometry());

        // Half on the red window, half beside it: (150, 200) to (350, 300).
        drag(&capture.screen, QPoint(350, 300), QPoint(150, 200));
        auto* highlight = capture.screen.findChild<QLabel*>(QStringLiteral("labelCutImage"));
        QVERIFY(highlight->isVisible());
        QCOMPARE(highlight->geometry(), QRect(150, 200, 200, 100));

        QRect toolGeometry;
        QString toolLabel;
        // Queued before the release below, which blocks until the tool ends. Geometry and label
        // are read in here because the tool is open only during that time.
        whenToolOpens([&](WidgetCut* cut) {
            toolGeometry = cut->frameGeometry();
            toolLabel = cut->findChild<QLabel*>(QStringLiteral("label"))->text();
            cut->findChild<QPushButton*>(QStringLiteral("btnSend"))->click();
        });
        // The release runs the crop tool until it reports.
        sendMouse(
            &capture.screen, QEvent::MouseButtonRelease, QPoint(150, 200), Qt::LeftButton, Qt::NoButton);
        // The selection starts at y 200 and is 100 high, so the tool starts at 180 and is 100 + 20
        // + 25 = 145 high.
        QCOMPARE(toolGeometry, QRect(150, 180, 200, 145));
        QCOMPARE(toolLabel, QStringLiteral("200 * 100"));
        QCOMPARE(capture.ends, 1);
        QVERIFY(!capture.screen.isVisible());

        const QFileInfo sent(capture.result);
        QVERIFY2(sent.isAbsolute() && sent.exists(), qPrintable(capture.result));
        QCOMPARE(sent.absolutePath(), QDir(PathUtil::getCutImageDir()).absolutePath());
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{17}\\.png$")).match(sent.fileName()).hasMatch());
        // Neither the group nor other users may read the picture, as it can show anything that was
        // on the screen.
        QCOMPARE(sent.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        QImage picture(capture.result, "PNG");
        QCOMPARE(picture.size(), QSize(200, 100));
        QCOMPARE(QColor(picture.pixel(100, 10)), kTargetColor); // (250, 210) lies on the red window
        QVERIFY(QColor(picture.pixel(10, 10)) != kTargetColor); // (160, 210) beside it
    }

    void draggingTheToolMovesTheHighlightAndEscapeEnds()
    {
        if (!g_haveXScreen)
            QSKIP("no X screen (Xvfb is not installed)");
        Capture capture;
        capture.screen.grabScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&capture.screen));
        drag(&capture.screen, QPoint(300, 300), QPoint(400, 380));

        QRect highlightAfterMove;
        whenToolOpens([&](WidgetCut* cut) {
            // The selection starts at (300, 300), so the tool opens at (300, 280) and goes to
            // (340, 310). Adding the 20 pixels above the selection gives the highlight's expected
            // corner, (340, 330).
            cut->move(cut->pos() + QPoint(40, 30));
            // Read before Escape is sent, while the capture is still open.
            highlightAfterMove
                = capture.screen.findChild<QLabel*>(QStringLiteral("labelCutImage"))->geometry();
            keyRelease(cut, Qt::Key_Escape);
        });
        sendMouse(
            &capture.screen, QEvent::MouseButtonRelease, QPoint(400, 380), Qt::LeftButton, Qt::NoButton);
        // The tool's top 20 and bottom 25 pixels left out: the highlight follows the tool.
        QCOMPARE(highlightAfterMove.topLeft(), QPoint(340, 330));
        QCOMPARE(capture.ends, 1);
        QVERIFY(capture.result.isEmpty());
        QVERIFY(!capture.screen.isVisible());
    }

    void saveWritesWhereTheUserChoosesAndPassesNothingOn_data()
    {
        QTest::addColumn<bool>("chooseFile");
        QTest::newRow("file chosen") << true;
        QTest::newRow("dialog cancelled") << false;
    }

    void saveWritesWhereTheUserChoosesAndPassesNothingOn()
    {
        if (!g_haveXScreen)
            QSKIP("no X screen (Xvfb is not installed)");
        QFETCH(bool, chooseFile);
        QTemporaryDir dir;
        // The folder is new and empty, so the file can exist later only if the save wrote it.
        const QString target = dir.filePath(QStringLiteral("saved.jpg")); // PNG whatever the name says
        Capture capture;
        capture.screen.grabScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&capture.screen));
        drag(&capture.screen, QPoint(250, 200), QPoint(330, 260));

        whenToolOpens([&](WidgetCut* cut) {
            // The save dialog runs its own loop: answer it from a timer.
            answerFileDialog([&](QFileDialog* dialog) {
                if (chooseFile) {
                    // As typed by the user into the file name box.
                    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(target);
                    // accept is protected in QFileDialog, so it is called by name through the meta
                    // object; reject is public and can be called directly.
                    QMetaObject::invokeMethod(dialog, "accept");
                } else {
                    dialog->reject();
                }
            });
            // The click returns only once the dialog has closed, which is why its answer is queued
            // first.
            cut->findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
        });
        sendMouse(
            &capture.screen, QEvent::MouseButtonRelease, QPoint(330, 260), Qt::LeftButton, Qt::NoButton);
        // Saving and cancelling both end the capture once with an empty path; they differ only in
        // whether the file exists.
        QCOMPARE(capture.ends, 1);
        QVERIFY(capture.result.isEmpty()); // a saved picture is not passed on
        QCOMPARE(QFile::exists(target), chooseFile);
        if (chooseFile) {
            QImage saved;
            QVERIFY(saved.load(target, "PNG"));
            // The drag went from (250, 200) to (330, 260), so the picture is 80 by 60.
            QCOMPARE(saved.size(), QSize(80, 60));
        }
    }

    void clickWithoutDragOpensNoToolAndEscapeEnds()
    {
        if (!g_haveXScreen)
            QSKIP("no X screen (Xvfb is not installed)");
        Capture capture;
        capture.screen.grabScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&capture.screen));
        sendMouse(
            &capture.screen, QEvent::MouseButtonPress, QPoint(300, 300), Qt::LeftButton, Qt::LeftButton);
        sendMouse(
            &capture.screen, QEvent::MouseButtonRelease, QPoint(300, 300), Qt::LeftButton, Qt::NoButton);
        // No action is queued for this release: a click selects no area, so the event returns at
        // once with no tool open. The capture has not ended either and waits for a new drag or for
        // Escape.
        QVERIFY(!openTool());
        QCOMPARE(capture.ends, 0);
        keyRelease(&capture.screen, Qt::Key_Escape);
        QCOMPARE(capture.ends, 1);
        QVERIFY(capture.result.isEmpty());
    }

    void rightButtonReleaseEndsWithNothing()
    {
        if (!g_haveXScreen)
            QSKIP("no X screen (Xvfb is not installed)");
        Capture capture;
        capture.screen.grabScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&capture.screen));
        drag(&capture.screen, QPoint(300, 300), QPoint(400, 380));
        // The left button made the selection, but the right one is released: this drops the
        // selection and ends the capture without opening the tool.
        sendMouse(
            &capture.screen, QEvent::MouseButtonRelease, QPoint(400, 380), Qt::RightButton, Qt::NoButton);
        QVERIFY(!openTool());
        QCOMPARE(capture.ends, 1);
        QVERIFY(capture.result.isEmpty());
        QVERIFY(!capture.screen.isVisible());
    }

    void snapshotIsAPrivateTemporaryFile()
    {
        if (!g_haveXScreen)
            QSKIP("no X screen (Xvfb is not installed)");
        // Declared outside the block, so the path is still known after the capture is destroyed
        // and the file's removal can be checked.
        QString snapshot;
        {
            Capture capture;
            capture.screen.grabScreen();
            snapshot = capture.screen.snapshotFilePath();
            const QFileInfo info(snapshot);
            QVERIFY(info.exists());
            QVERIFY(info.absolutePath() != QDir::homePath());
            QVERIFY(info.fileName() != QLatin1String("screen.png"));
            // No read or write bits for the group or others, since the snapshot holds the whole
            // screen.
            QCOMPARE(info.permissions()
                    & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                QFile::Permissions());
            QVERIFY(!QImage(snapshot, "PNG").isNull());
            QVERIFY(!QFile::exists(QDir::home().filePath(QStringLiteral("screen.png"))));
        }
        QVERIFY(!QFile::exists(snapshot)); // removed with the capture
    }

    void unwritableSnapshotEndsWithNothing()
    {
        if (!g_haveXScreen)
            QSKIP("no X screen (Xvfb is not installed)");
        // Remembers whether the variable was set at all, because an unset one reads as an empty
        // value and has to be unset again, not set to empty.
        const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
        const QByteArray oldTmp = qgetenv("TMPDIR");
        // Qt takes its temporary folder from TMPDIR on Unix, so a folder that does not exist makes
        // writing the snapshot fail.
        qputenv("TMPDIR", "/nonexistent/norvale-test");
        Capture capture;
        capture.screen.grabScreen();
        // Restored right after the grab and before any check, because a failing check returns from
        // the test and would leave the bad folder to the rest of the process.
        if (hadTmp)
            qputenv("TMPDIR", oldTmp);
        else
            qunsetenv("TMPDIR");
        QVERIFY(!capture.screen.isVisible());
        QCOMPARE(capture.ends, 0); // reported once the caller's loop runs
        // QTRY_COMPARE runs the event loop while it waits, which lets the postponed report arrive.
        QTRY_COMPARE(capture.ends, 1);
        QVERIFY(capture.result.isEmpty());
    }
};

int main(int argc, char** argv)
{
    // The server is started and selected before QApplication connects to a display, and being
    // declared first it is stopped last, after the windows are gone. If it cannot start, the flag
    // stays false and the screen tests skip.
    XvfbServer xvfb;
    if (XvfbServer::isAvailable() && xvfb.start()) {
        xvfb.useForApplication();
        g_haveXScreen = true;
    }
    QApplication app(argc, argv);
    TestScreenCapture test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_screencapture.moc"
