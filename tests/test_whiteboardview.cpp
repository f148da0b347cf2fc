/*
 * Drives a real, shown WidgetWhiteBoard through its public slots, synthetic Qt events and shared
 * signals, then compares its page state, painted pixels and stored drawings with values computed
 * from the page and board sizes. initTestCase() writes the PDFs and signs the student in once.
 * Tests that need a document usually go through openBoard(), which builds a new board into
 * m_board, and cleanup() destroys that board after each test. Rendering finishes later, through
 * the event loop, so a test that turns or zooms must wait for the result before it reads the page
 * image or the current page. Pages are counted from 0 in the calls and from 1 in labels and turn
 * messages.
 */
#include "biz/whiteboard/drawunit.h"
#include "biz/whiteboard/materialdoc.h"
#include "biz/whiteboard/pageviewgeometry.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "session/lessoncontext.h"
#include "support/boarddriver.h"
#include "support/memberlistbuilder.h"
#include "support/messagecapture.h"
#include "support/signedinstudent.h"
#include "support/testpdf.h"
#include "utility/userlist.h"
#include "widget/textinputbox.h"
#include "widget/widgetwhiteboard.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>
#include <climits>
#include <memory>

namespace {
// The three ids must differ: the tests tell own work from others' work, and the teacher from a
// fellow student, by uid alone.
const QString kClassId = QStringLiteral("7001");
const QString kSelf = QStringLiteral("1001");
const QString kTeacher = QStringLiteral("2002");
const QString kOther = QStringLiteral("1003");
const QColor kBoardGrey(70, 68, 68);
const QSize kBoardSize(800, 600);

// Builds the sender part of a received message. Only uid varies between calls, so a different
// outcome in a test comes from who sent the message and not from how it was verified.
ImMsgInfo from(const QString& uid)
{
    ImMsgInfo info;
    info.uid = uid;
    // As the signalling service verified it.
    info.verifiedBy = ImVerifiedBy::Signalling;
    return info;
}

// Looks the scroll bar up by its object name. findChild() gives null for an unknown name, and the
// callers use the result without a check, so a renamed bar must be renamed here too.
QScrollBar* bar(WidgetWhiteBoard& board, const char* name)
{
    return board.findChild<QScrollBar*>(QLatin1String(name));
}
} // namespace

// The whiteboard's page view: document, page turns, zoom and scrolling, painting, the drawing and
// text modes, and what it does with received whiteboard messages (the transport is not involved
// here: the slots are called as the message layer calls them).
class TestWhiteboardView : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_portrait; // 3 A4 pages
    QString m_landscape; // 2 landscape pages
    QString m_withHugePage; // an A4 page, then one of a size no render can take
    // Set anew on each opening. cleanup() resets only the board, so the last lesson stays here
    // until the next opening replaces it.
    LessonPtr m_boardLesson;
    // Null between tests. Assigning a new board destroys the one held before.
    std::unique_ptr<WidgetWhiteBoard> m_board;

    // A fresh board showing the first page of `pdf`.
    void openBoard(const QString& pdf)
    {
        // The order matters to the tests: the board has its size and is exposed before the
        // document opens, so the first fit is computed for kBoardSize. On return the first page is
        // rendered, and callers can read pageImage() and imageOffset() at once.
        m_board = std::make_unique<WidgetWhiteBoard>();
        m_board->resize(kBoardSize);
        m_board->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_board.get()));
        m_boardLesson = BoardDriver::enterLesson(m_board.get(), UserList::instance(), kClassId);
        QVERIFY(m_board->openPdfFile(pdf));
        waitShown();
    }

    // Runs the event loop until no page turn is pending and an image exists. After a zoom the
    // previous image can already meet both conditions, so a test that needs the new size has to
    // check for that as well.
    void waitShown()
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_board->pendingPage() < 0 && !m_board->pageImage().isNull(), 10000);
    }

    float fit() const
    {
        float value = 0.0f;
        // On failure QVERIFY executes a bare return, which does not compile in a function
        // returning float. The lambda gives it a void function to leave; fit() then returns 0 and
        // the test is already marked as failed.
        [&] { QVERIFY(m_board->fitZoom(value)); }();
        return value;
    }

private slots:
    // Qt Test runs this once before the tests, and a failed check here keeps them from running.
    // The files live in m_dir, which removes them when the test object is destroyed.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_portrait = m_dir.filePath(QStringLiteral("portrait.pdf"));
        m_landscape = m_dir.filePath(QStringLiteral("landscape.pdf"));
        m_withHugePage = m_dir.filePath(QStringLiteral("huge.pdf"));
        QVERIFY(TestPdf::write(m_portrait, 3));
        QVERIFY(TestPdf::write(m_landscape, 2, QSizeF(842, 595)));
        // The second page is valid enough to be counted and turned to, yet its side of 1e200
        // points makes the render fail. aFailedRenderKeepsTheShownPage() depends on both.
        QVERIFY(TestPdf::writeWithPageSizes(m_withHugePage, {QSizeF(595, 842), QSizeF(1e200, 1e200)}));

        SignedInStudent::signIn(kSelf, kClassId);
        MemberListBuilder().teacher(kTeacher).student(kSelf).own().student(kOther).fill();
    }

    // Qt Test calls this after each test and each data row, also after a failed one, so no board
    // stays connected to the shared signals when the next one is built.
    void cleanup() { m_board.reset(); }

    void withoutDocumentTheBoardIsGreyAndTurnsNothing()
    {
        // A local board with neither lesson nor document, so the clicks below meet the state
        // before anything was opened. The label has to stay empty rather than show a page 0.
        WidgetWhiteBoard board;
        board.resize(kBoardSize);
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        QVERIFY(!board.gotoPage(0));
        board.on_btnNextPage_clicked();
        board.on_btnZoomIn_clicked();
        QCOMPARE(board.pageLabelText(), QString());
        const QImage shot = board.grab().toImage();
        // Two points far apart, one in the centre where a page would be and one at the lower left,
        // so that a blank page or a partly painted background is noticed.
        QCOMPARE(shot.pixelColor(400, 300), kBoardGrey);
        QCOMPARE(shot.pixelColor(100, 500), kBoardGrey);
    }

    void openFitsTheFirstPageAndCentresIt()
    {
        openBoard(m_portrait);
        QCOMPARE(m_board->pageLabelText(), QStringLiteral("01/03"));
        // The page area lies below the tools row.
        const int top = m_board->pageTop();
        // The tighter of the two ratios decides. The width allows 800 / 595 = 1.34, the height at
        // most 600 / 842 = 0.71, so this portrait page is limited by its height and keeps a grey
        // margin on the left and right.
        const float expected = qMin(800 / 595.0f, (600 - top) / 842.0f) * 100.0f;
        QVERIFY(qAbs(m_board->zoomRate() - expected) < 0.01f);
        const QImage page = m_board->pageImage();
        QVERIFY(qAbs(page.height() - (600 - top)) <= 1);
        // The offset is the page's top left corner in board coordinates. The integer divisions put
        // an odd leftover pixel on the right or at the bottom; the board has to round the same way
        // for this exact comparison.
        QCOMPARE(
            m_board->imageOffset(), QPoint((800 - page.width()) / 2, top + (600 - top - page.height()) / 2));
        QVERIFY(bar(*m_board, "horizontalScrollBar")->isHidden());
        QVERIFY(bar(*m_board, "verticalScrollBar")->isHidden());

        // The page is painted where the offset says, the board grey around it.
        const QImage shot = m_board->grab().toImage();
        const QPoint off = m_board->imageOffset();
        // Half the left offset is the middle of the left margin, clear of the page's edge.
        QCOMPARE(shot.pixelColor(off.x() / 2, 300), kBoardGrey);
        QCOMPARE(
            shot.pixelColor(off.x() + page.width() / 2, 300 + 10), page.pixelColor(page.width() / 2, 310));
    }

    void pageLabels_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("label");
        // The rows cover padding to two digits, a number of three digits that must not be cut, and
        // the single page where both halves are padded.
        QTest::newRow("3-of-12") << 3 << 12 << "03/12";
        QTest::newRow("100-of-120") << 100 << 120 << "100/120";
        QTest::newRow("1-of-1") << 1 << 1 << "01/01";
    }

    void pageLabels()
    {
        QFETCH(int, page);
        QFETCH(int, total);
        QFETCH(QString, label);
        WidgetWhiteBoard board;
        // Takes the page number as shown, counted from 1, and needs no document.
        board.showPageNum(page, total);
        QCOMPARE(board.pageLabelText(), label);
    }

    void pageTurnsStopAtBothEndsAndFollowTheKeys()
    {
        openBoard(m_portrait);
        MessageCapture logs;
        // On page 0 this asks for index -1. The refusal is visible in three ways: the page stays,
        // nothing is pending, and the log names the index asked for.
        m_board->on_btnPrePage_clicked();
        QCOMPARE(m_board->currentPage(), 0);
        QCOMPARE(m_board->pendingPage(), -1);
        QVERIFY(logs.contains(QStringLiteral("clicked pre page, pageIdx:-1")));

        // The key is sent through the shared signal and not to the widget, so the turn does not
        // depend on the board having keyboard focus.
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        Singleton<SignalQueueMgr>::instance()->signalKeyEvent(&right);
        QTRY_COMPARE_WITH_TIMEOUT(m_board->currentPage(), 1, 10000);
        QCOMPARE(m_board->pageLabelText(), QStringLiteral("02/03"));
        m_board->on_btnNextPage_clicked();
        QTRY_COMPARE_WITH_TIMEOUT(m_board->currentPage(), 2, 10000);
        m_board->on_btnNextPage_clicked();
        // Checked straight after the click: a refused turn never becomes pending, so there is
        // nothing to wait for.
        QCOMPARE(m_board->pendingPage(), -1);
        QCOMPARE(m_board->currentPage(), 2);
        QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
        Singleton<SignalQueueMgr>::instance()->signalKeyEvent(&left);
        QTRY_COMPARE_WITH_TIMEOUT(m_board->currentPage(), 1, 10000);
    }

    void aPreparedNeighbourIsShownAtOnce()
    {
        openBoard(m_portrait);
        // The neighbour is rendered in the background after the first page is shown. Without this
        // wait gotoPage() could find no image for page 1 and leave the turn pending, and the
        // checks below would depend on timing.
        QTRY_VERIFY_WITH_TIMEOUT(m_board->isPageRendered(1), 10000);
        // Created after the opening, so that only the signal of this turn is counted.
        QSignalSpy shown(m_board.get(), &WidgetWhiteBoard::returnPageNum);
        QVERIFY(m_board->gotoPage(1));
        // No waiting: the page, its image and its label changed inside the call.
        QCOMPARE(m_board->currentPage(), 1);
        QCOMPARE(m_board->pendingPage(), -1);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(m_board->pageLabelText(), QStringLiteral("02/03"));
    }

    void zoomStepsStopAtTwiceAndHalfTheFit()
    {
        openBoard(m_portrait);
        const float fitZoom = fit();
        m_board->on_btnZoomIn_clicked();
        // One step is ten percentage points added to the zoom, not a tenth of it.
        QCOMPARE(m_board->zoomRate(), fitZoom + 10.0f);
        // The fit is at most about 71 here, so eight steps reach twice the fit, and thirty go well
        // past it. The last step is cut to the exact limit instead of being dropped, otherwise the
        // zoom would stop at fit + 70 and not at 2 * fit.
        for (int i = 0; i < 30; ++i)
            m_board->on_btnZoomIn_clicked();
        QCOMPARE(m_board->zoomRate(), 2.0f * fitZoom);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        // From twice to half the fit is 1.5 times the fit, at most 107 points or eleven steps; the
        // rest must change nothing.
        for (int i = 0; i < 30; ++i)
            Singleton<SignalQueueMgr>::instance()->signalKeyEvent(&down);
        QCOMPARE(m_board->zoomRate(), 0.5f * fitZoom);
        m_board->on_btnZoomReset_clicked();
        QCOMPARE(m_board->zoomRate(), fitZoom);
        waitShown();
        QVERIFY(qAbs(m_board->pageImage().height() - (600 - m_board->pageTop())) <= 1);
    }

    void zoomedPageScrollsByWheelAndDrag()
    {
        openBoard(m_portrait);
        for (int i = 0; i < 30; ++i)
            m_board->on_btnZoomIn_clicked();
        waitShown();
        // A fitted page is at most 600 pixels high, so a height above 1100 proves that the image
        // of the new zoom has arrived and not that of an earlier one.
        QTRY_VERIFY_WITH_TIMEOUT(m_board->pageImage().height() > 1100, 10000);
        QScrollBar* vertical = bar(*m_board, "verticalScrollBar");
        QScrollBar* horizontal = bar(*m_board, "horizontalScrollBar");
        QVERIFY(!vertical->isHidden());
        // At twice the fit the page is at most about 848 pixels wide, and less the taller the
        // tools row is. Whether it exceeds 800 depends on the row's height, so the expectation is
        // taken from the image.
        QCOMPARE(!horizontal->isHidden(), m_board->pageImage().width() > 800);
        // The page scrolls in the area below the tools row.
        const int top = m_board->pageTop();
        const int ih = m_board->pageImage().height();
        // The range is the part of the page that does not fit. The bar's value is the number of
        // hidden pixels at the top, which is why the offset below is the top of the page area
        // minus that value.
        QCOMPARE(vertical->maximum(), ih - (600 - top));
        QCOMPARE(vertical->value(), (ih - (600 - top)) / 2); // centred
        QCOMPARE(m_board->imageOffset().y(), top - vertical->value());

        // Wheel deltas follow Qt's scale of 120 to a notch, positive away from the user.
        // sendEvent() delivers at once, so the bar can be read right after the call.
        const auto wheel = [&](int delta) {
            QWheelEvent event(QPointF(400, 300), m_board->mapToGlobal(QPoint(400, 300)), QPoint(),
                QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(m_board.get(), &event);
        };
        const int start = vertical->value();
        wheel(60); // less than a notch
        QCOMPARE(vertical->value(), start);
        // The earlier 60 must not be set off against this turn: 60 - 240 = -180 would give less
        // than the 240 pixels expected.
        wheel(-240); // two notches toward the user: 240 pixels down
        QCOMPARE(vertical->value(), qMin(start + 240, vertical->maximum()));
        QCOMPARE(m_board->imageOffset().y(), top - vertical->value());
        // Fifty notches away from the user ask for 6000 pixels up, far more than there are, and
        // the value stops at 0.
        wheel(120 * 50);
        QCOMPARE(vertical->value(), 0);

        // Dragging moves the page with the pointer once it moved a tenth of the board (60 pixels).
        QMouseEvent press(
            QEvent::MouseButtonPress, QPoint(400, 300), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_board.get(), &press);
        // 50 pixels from the press, below the threshold of 60, so nothing moves yet.
        QMouseEvent small(QEvent::MouseMove, QPoint(400, 250), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_board.get(), &small);
        QCOMPARE(vertical->value(), 0);
        // The distance counts from the press, not from the previous move: at 100 pixels the
        // threshold is passed and the page moves by the full 100, including the 50 held back
        // before.
        QMouseEvent far(QEvent::MouseMove, QPoint(400, 200), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_board.get(), &far);
        QCOMPARE(vertical->value(), 100);
        QCOMPARE(m_board->imageOffset().y(), top - 100);
        QMouseEvent release(
            QEvent::MouseButtonRelease, QPoint(400, 200), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_board.get(), &release);
    }

    // The page fits and is placed in the area below the tools row: nothing of it lies under the
    // page counter, the countdown or the zoom buttons.
    void thePageStartsBelowTheToolsRow()
    {
        openBoard(m_portrait);
        const int top = m_board->topBarBottom();
        QVERIFY(top > 0);
        QCOMPARE(m_board->pageTop(), top);
        QCOMPARE(m_board->zoomRate(),
            qMin(kBoardSize.width() / 595.0f, (kBoardSize.height() - top) / 842.0f) * 100.0f);
        QVERIFY(m_board->imageOffset().y() >= top);
        // One pixel is allowed because the image height is rounded to whole pixels.
        QVERIFY(m_board->imageOffset().y() + m_board->pageImage().height() <= kBoardSize.height() + 1);
    }

    void resizeResetsTheZoomToFit()
    {
        openBoard(m_portrait);
        // Zoomed away from the fit first; otherwise the resize could not be seen to reset anything
        // beyond following the new size.
        m_board->on_btnZoomIn_clicked();
        QVERIFY(m_board->zoomRate() > fit());
        m_board->resize(1000, 900);
        // The window system may deliver the new size later, so the size is awaited before the zoom
        // is compared.
        QTRY_COMPARE(m_board->size(), QSize(1000, 900));
        const int top = m_board->pageTop();
        QCOMPARE(m_board->zoomRate(), qMin(1000 / 595.0f, (900 - top) / 842.0f) * 100.0f);
        waitShown();
        QVERIFY(qAbs(m_board->pageImage().height() - (900 - top)) <= 1);
    }

    void aNewDocumentFitsItsOwnFirstPage()
    {
        openBoard(m_portrait);
        // Index 2 is valid in the portrait document and out of range in the two-page one, so a
        // page index carried over to the new document would be noticed.
        m_board->gotoPage(2);
        QTRY_COMPARE_WITH_TIMEOUT(m_board->currentPage(), 2, 10000);
        QVERIFY(m_board->openPdfFile(m_landscape)); // it has no page 3
        waitShown();
        QCOMPARE(m_board->currentPage(), 0);
        // The width allows 800 / 842 = 0.95 and the height (600 - top) / 595. The width is the
        // tighter one while the tools row is lower than about 35 pixels, and the height beyond
        // that.
        QCOMPARE(m_board->zoomRate(), qMin(800 / 842.0f, (600 - m_board->pageTop()) / 595.0f) * 100.0f);
        QVERIFY(m_board->pageImage().width() > m_board->pageImage().height());
        QCOMPARE(m_board->pageLabelText(), QStringLiteral("01/02"));
    }

    void aRefusedFileKeepsTheShownDocument()
    {
        openBoard(m_portrait);
        m_board->gotoPage(1);
        QTRY_COMPARE_WITH_TIMEOUT(m_board->currentPage(), 1, 10000);
        const float zoom = m_board->zoomRate();
        const QImage image = m_board->pageImage();
        const QString bad = m_dir.filePath(QStringLiteral("bad.pdf"));
        // Only the first four bytes of a PDF header, so the file exists and can be read but holds
        // no document.
        QVERIFY(TestPdf::writeBytes(bad, "%PDF"));
        QVERIFY(!m_board->openPdfFile(bad));
        QCOMPARE(m_board->currentPage(), 1);
        QCOMPARE(m_board->zoomRate(), zoom);
        // The image is compared pixel by pixel: the refused file must not have cleared or redrawn
        // the page either.
        QCOMPARE(m_board->pageImage(), image);
        QCOMPARE(m_board->pageCount(), 3);
    }

    void aFailedRenderKeepsTheShownPage()
    {
        openBoard(m_withHugePage);
        QSignalSpy shown(m_board.get(), &WidgetWhiteBoard::returnPageNum);
        MessageCapture logs;
        // True means only that the turn was accepted. The failure shows later, when the pending
        // page goes back to -1 while the current page has not changed.
        QVERIFY(m_board->gotoPage(1));
        QTRY_COMPARE_WITH_TIMEOUT(m_board->pendingPage(), -1, 10000);
        QCOMPARE(m_board->currentPage(), 0);
        // returnPageNum reports pages that are really shown, so a failed turn must not emit it;
        // the label stays for the same reason.
        QCOMPARE(shown.count(), 0);
        QCOMPARE(m_board->pageLabelText(), QStringLiteral("01/02"));
        QVERIFY(logs.contains(QStringLiteral("render page failed, pageIdx:1, stays on pageIdx:0")));
    }

    // A page of 30000 x 30000 points after an A4 page: at the zoom that fits the A4 page it would
    // take gigabytes; it is drawn within the render budget instead, and strokes keep to the image.
    void aHugePageIsDrawnWithinTheRenderBudget()
    {
        const QString mixed = m_dir.filePath(QStringLiteral("mixed.pdf"));
        QVERIFY(TestPdf::writeWithPageSizes(mixed, {QSizeF(595, 842), QSizeF(30000, 30000)}));
        openBoard(mixed);
        // At a zoom of 70, for example, the large page would measure 21000 x 21000, or 441 million
        // pixels.
        const float zoom = m_board->zoomRate();
        QVERIFY(m_board->gotoPage(1));
        QTRY_COMPARE_WITH_TIMEOUT(m_board->currentPage(), 1, 10000);
        const QImage image = m_board->pageImage();
        QVERIFY(!image.isNull());
        // Widened before multiplying, because two int sides above 46340 would overflow the product
        // and could make an oversized image pass.
        QVERIFY2(qint64(image.width()) * image.height() <= MaterialDoc::kMaxRenderPixels,
            qPrintable(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())));
        QCOMPARE(m_board->zoomRate(), zoom); // the board's zoom is kept for the other pages
        QVERIFY(m_board->gotoPage(0));
        QTRY_COMPARE_WITH_TIMEOUT(m_board->currentPage(), 0, 10000);
        // Back on the A4 page the image has the size of the unchanged zoom again, which shows that
        // the reduction applied to the large page alone.
        QVERIFY(qAbs(m_board->pageImage().width() - 595 * zoom / 100.0f) <= 2);
    }

    void penStrokeIsAddedInPageUnitsAndPainted()
    {
        openBoard(m_portrait);
        // Pen and text mode exclude each other. Switching the pen on emits this once, so that the
        // text button can follow.
        QSignalSpy textOff(m_board.get(), &WidgetWhiteBoard::signal_setClickedTextBtn);
        m_board->on_btnPen_clicked();
        QVERIFY(m_board->isPenMode());
        QCOMPARE(textOff.count(), 1);
        const QImage page = m_board->pageImage();
        const QPoint off = m_board->imageOffset();

        // A press beside the page starts no stroke.
        BoardDriver::drawStroke(m_board.get(), {QPoint(off.x() - 20, 100), QPoint(off.x() - 10, 120)});
        QCOMPARE(m_board->drawings().unitCount(0), 0);

        // Moves of 3 pixels add no point, 4 pixels add one; the release point ends the stroke.
        const QPoint a = off + QPoint(50, 100);
        // Of the six positions, (3,3) and (204,3) are too close to the point before them. The
        // press, (4,0), (204,0) and the release remain, which makes the four points checked below.
        BoardDriver::drawStroke(m_board.get(),
            {a, a + QPoint(3, 3), a + QPoint(4, 0), a + QPoint(204, 0), a + QPoint(204, 3),
                a + QPoint(page.width(), 0)});
        QCOMPARE(m_board->drawings().unitCount(0), 1);
        const auto* stroke = dynamic_cast<const DrawCurveUnit*>(m_board->drawings().units(0).first());
        QVERIFY(stroke);
        QCOMPARE(stroke->uid(), kSelf);
        QCOMPARE(stroke->points().size(), 4);
        // Page units run from 0 to 10000 across the page, whatever its size on screen. The release
        // lies 50 pixels beyond the right edge and would come out above 10000 without the clamp.
        QCOMPARE(stroke->points().last().x(), 10000); // the release beyond the page is clamped to its edge
        QVERIFY(stroke->points().first().x() > 0 && stroke->points().first().x() < 10000);

        // Page units round the line to within a pixel of where it was drawn.
        const QImage shot = m_board->grab().toImage();
        bool red = false;
        // Samples four rows at a column inside the long segment from 4 to 204. The thresholds
        // accept a red that is slightly blended at the line's edge.
        for (int dy = -2; dy <= 1 && !red; ++dy) {
            const QColor onLine = shot.pixelColor(a + QPoint(100, dy));
            red = onLine.red() > 230 && onLine.green() < 40 && onLine.blue() < 40;
        }
        QVERIFY(red);

        // A right-button release leaves pen mode.
        QSignalSpy penOff(m_board.get(), &WidgetWhiteBoard::signal_setClickedPenBtn);
        QMouseEvent right(QEvent::MouseButtonRelease, a, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_board.get(), &right);
        QVERIFY(!m_board->isPenMode());
        QCOMPARE(penOff.count(), 1);
        QCOMPARE(penOff.first().first().toBool(), false);
    }

    void ownUndoTakesOnlyOwnWork()
    {
        openBoard(m_portrait);
        m_board->addDrawUnit(0, new DrawCurveUnit(3, Qt::red, kOther));
        QVERIFY(!m_board->removeDrawUnit(true, 0)); // nothing of one's own
        QVERIFY(!m_board->removeDrawUnit(true, 2)); // an empty page
        m_board->on_btnPen_clicked();
        const QPoint a = m_board->imageOffset() + QPoint(40, 40);
        BoardDriver::drawStroke(m_board.get(), {a, a + QPoint(30, 30)});
        // The own stroke now lies between two units of the other student, so undo has to search
        // past the newest unit instead of taking the last one.
        m_board->addDrawUnit(0, new DrawCurveUnit(3, Qt::red, kOther));
        QCOMPARE(m_board->drawings().unitCount(0), 3);
        m_board->on_btnUndo_clicked();
        QCOMPARE(m_board->drawings().unitCount(0), 2);
        for (const DrawLayer* unit : m_board->drawings().units(0))
            QCOMPARE(unit->uid(), kOther);
    }

    void textBoxGrowsBreaksAndCommits()
    {
        openBoard(m_portrait);
        QSignalSpy penOff(m_board.get(), &WidgetWhiteBoard::signal_setClickedPenBtn);
        m_board->on_btnText_clicked();
        QVERIFY(m_board->isTextMode());
        QCOMPARE(penOff.count(), 1);
        const QPoint off = m_board->imageOffset();
        const QPoint at = off + QPoint(40, 200);
        BoardDriver::click(m_board.get(), at);
        TextInputBox* box = m_board->inputBox();
        QVERIFY(box);
        auto* editor = box->findChild<QTextEdit*>(QStringLiteral("textEdit"));
        const QFontMetrics metrics(editor->font());
        // The empty box is the minimum text width wide and has room for one line more than it
        // holds; 22 pixels are added each way. The same rule gives three line heights after
        // Return.
        QCOMPARE(box->size(), QSize(box->minimumTextWidth() + 22, 2 * metrics.lineSpacing() + 22));
        // The box starts 4 pixels left of the click and half a line above it, so that the first
        // line is centred on the clicked point.
        QCOMPARE(box->pos(), QPoint(at.x() - 4, at.y() - box->getLineHeight() / 2));

        QTest::keyClicks(editor, QStringLiteral("abc"));
        QCOMPARE(box->lineCount(), 1);
        QCOMPARE(box->size(),
            QSize(box->minimumTextWidth() + metrics.horizontalAdvance(QStringLiteral("abc")) + 22,
                2 * metrics.lineSpacing() + 22));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(box->lineCount(), 2);
        QCOMPARE(box->height(), 3 * metrics.lineSpacing() + 22);

        // Typing past the page's right edge breaks the line instead of growing the box.
        const int maxWidth = box->maximumWidth();
        // The room from the box to the page's right edge. The box starts at off.x() + 36, so this
        // is the page width less 36 pixels.
        QCOMPARE(maxWidth, m_board->pageImage().width() + off.x() - box->x());
        QTest::keyClicks(editor, QString(120, QLatin1Char('x')));
        QVERIFY(box->width() <= maxWidth);
        QVERIFY(box->lineCount() > 3);
        // Each line must leave room for one more average character besides the 22 pixels, so that
        // the editor has no need to wrap on its own.
        for (const QString& line : box->getPlainText().split(QLatin1Char('\n')))
            QVERIFY(metrics.horizontalAdvance(line) + metrics.averageCharWidth() + 22 <= box->width());
        // The breaks are put into the text while typing goes on, and must not leave the cursor
        // behind.
        QCOMPARE(editor->textCursor().position(), box->getPlainText().size()); // still typing at the end

        BoardDriver::click(m_board.get(), off + QPoint(20, 20)); // commit
        QVERIFY(!m_board->inputBox());
        QCOMPARE(m_board->drawings().unitCount(0), 1);
        const auto* text = dynamic_cast<const TextUnit*>(m_board->drawings().units(0).first());
        QVERIFY(text);
        // Both the typed break and the inserted ones are part of the committed text, so the unit
        // keeps the lines as they were seen in the box.
        QVERIFY(text->text().startsWith(QStringLiteral("abc\nxxx")));
        QCOMPARE(text->uid(), kSelf);
        const QRect r = text->rect();
        QVERIFY(r.left() >= 0 && r.right() <= 10000 && r.top() >= 0 && r.bottom() <= 10000);
        QVERIFY(r.height() > 1);

        // Blank text is not committed; the box goes all the same.
        BoardDriver::typeText(
            m_board.get(), off + QPoint(40, 400), QStringLiteral("   "), off + QPoint(20, 20));
        QVERIFY(!m_board->inputBox());
        // Still 1, from the text committed before.
        QCOMPARE(m_board->drawings().unitCount(0), 1);
    }

    // Typed text is as large as the courseware's body text at the page's scale, whatever the
    // page's size on screen, in the program's own (sans) font; the text unit keeps that size.
    void typedTextMatchesTheCoursewaresBodyText_data()
    {
        QTest::addColumn<QSize>("boardSize");
        QTest::newRow("small board") << QSize(600, 450);
        QTest::newRow("board of the size under test") << kBoardSize;
        QTest::newRow("large board") << QSize(1300, 1000);
    }

    void typedTextMatchesTheCoursewaresBodyText()
    {
        QFETCH(QSize, boardSize);
        // The steps of openBoard(), repeated because that helper fixes the size to kBoardSize.
        m_board = std::make_unique<WidgetWhiteBoard>();
        m_board->resize(boardSize);
        m_board->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_board.get()));
        m_boardLesson = BoardDriver::enterLesson(m_board.get(), UserList::instance(), kClassId);
        QVERIFY(m_board->openPdfFile(m_landscape));
        waitShown();
        m_board->on_btnText_clicked();
        const QPoint off = m_board->imageOffset();
        BoardDriver::click(m_board.get(), off + QPoint(40, 60));
        TextInputBox* box = m_board->inputBox();
        QVERIFY(box);
        auto* editor = box->findChild<QTextEdit*>(QStringLiteral("textEdit"));
        const QFontInfo shown(editor->font());
        // Body text: 32 points on a 768-point page.
        const double bodyPixels = m_board->pageImage().height() * 32.0 / 768.0;
        // On a page 384 pixels high the body text is 16 pixels. The 2-pixel allowance covers
        // rounding on small pages; above 20 pixels of text the tenth takes over.
        QVERIFY2(qAbs(shown.pixelSize() - bodyPixels) <= qMax(2.0, bodyPixels * 0.1),
            qPrintable(QStringLiteral("typed at %1 px, body text %2 px on a page %3 px high")
                           .arg(shown.pixelSize())
                           .arg(bodyPixels)
                           .arg(m_board->pageImage().height())));
        // QFontInfo names the font really in use, so both sides are resolved before they are
        // compared.
        QCOMPARE(shown.family(), QFontInfo(QApplication::font()).family());
        QTest::keyClicks(editor, QStringLiteral("Lion"));
        BoardDriver::click(m_board.get(), off + QPoint(20, 20)); // commit
        QCOMPARE(m_board->drawings().unitCount(0), 1);
        const auto* text = dynamic_cast<const TextUnit*>(m_board->drawings().units(0).first());
        QVERIFY(text);
        QCOMPARE(text->fontFamily(), QApplication::font().family());
        // One line of the typed font, in page units of the page's height.
        const double lineUnits
            = QFontMetrics(editor->font()).lineSpacing() * 10000.0 / m_board->pageImage().height();
        QVERIFY2(qAbs(text->rect().height() - lineUnits) <= lineUnits * 0.1,
            qPrintable(
                QStringLiteral("%1 units high, a line is %2").arg(text->rect().height()).arg(lineUnits)));
    }

    void textBoxNearTheRightEdgeStillTakesText()
    {
        openBoard(m_portrait);
        m_board->on_btnText_clicked();
        const QPoint off = m_board->imageOffset();
        // The last pixel column of the page. By the placement checked in
        // textBoxGrowsBreaksAndCommits() only 5 pixels would remain to the edge, too few for any
        // letter.
        BoardDriver::click(m_board.get(), off + QPoint(m_board->pageImage().width() - 1, 300));
        TextInputBox* box = m_board->inputBox();
        QVERIFY(box);
        auto* editor = box->findChild<QTextEdit*>(QStringLiteral("textEdit"));
        QTest::keyClicks(editor, QStringLiteral("WWWWWW"));
        // Where the breaks fall is left open; what counts is that no letter is lost or moved.
        QCOMPARE(box->getPlainText().remove(QLatin1Char('\n')), QStringLiteral("WWWWWW"));
        // An empty line would mean that a break was inserted without placing a letter, which can
        // repeat without end when the box is too narrow.
        for (const QString& line : box->getPlainText().split(QLatin1Char('\n')))
            QVERIFY(!line.isEmpty());
    }

    void pageTurnsAreObeyedOnlyFromTheTeacher()
    {
        openBoard(m_portrait);
        TurnToPageData turn;
        turn.toPage = 3;
        m_board->sync()->slot_receiveTurnToPageMsg(from(kOther), turn);
        // The slot is called directly, so a turn it had accepted would already be pending or shown
        // here.
        QCOMPARE(m_board->pendingPage(), -1);
        QCOMPARE(m_board->currentPage(), 0);
        // Sent by the teacher, so only the number can be the reason for refusal. One less than
        // INT_MIN does not fit an int, which makes it the hardest value for the step from page
        // number to index.
        turn.toPage = INT_MIN;
        m_board->sync()->slot_receiveTurnToPageMsg(from(kTeacher), turn);
        QCOMPARE(m_board->pendingPage(), -1);
        turn.toPage = 3;
        m_board->sync()->slot_receiveTurnToPageMsg(from(kTeacher), turn);
        QTRY_COMPARE_WITH_TIMEOUT(m_board->currentPage(), 2, 10000);
    }

    void fitNeedsAPageAndABoard()
    {
        // A value no call here would produce, so the comparison after the three refusals shows
        // that a failed fitZoom() leaves its output alone.
        float fit = 42.0f;
        QVERIFY(!PageViewGeometry::fitZoom({0.0f, 0.0f}, QSize(800, 600), fit));
        QVERIFY(!PageViewGeometry::fitZoom({595.0f, 0.0f}, QSize(800, 600), fit));
        QVERIFY(!PageViewGeometry::fitZoom({595.0f, 842.0f}, QSize(0, 600), fit));
        QCOMPARE(fit, 42.0f);
        // The width allows 800 / 400 = 2 and the height 300 / 300 = 1; the smaller one, as a
        // percentage, is 100.
        QVERIFY(PageViewGeometry::fitZoom({400.0f, 300.0f}, QSize(800, 300), fit));
        QCOMPARE(fit, 100.0f);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestWhiteboardView)
#include "test_whiteboardview.moc"
