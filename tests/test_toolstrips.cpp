/*
 * Runs the teacher's and the student's button strips and the colour palette as real widgets,
 * driving them by button clicks and direct slot calls. Small page classes stand in for the class
 * pages: a strip built on one drives the board placed inside that page and calls the page's slots,
 * which count or record what arrives. Changes made by the board or the palette reach a strip
 * through signals that the tests connect by hand. All tests share one signed-in student, one
 * member list and one action log, set up once before the first test, and the palette test reads
 * that log back.
 */
#include "biz/whiteboard/drawunit.h"
#include "mgr/actionlog.h"
#include "session/lessoncontext.h"
#include "support/boarddriver.h"
#include "support/memberlistbuilder.h"
#include "support/signedinstudent.h"
#include "utility/userlist.h"
#include "widget/student/widgetinteractionstudent.h"
#include "widget/student/widgetwhiteboardstudent.h"
#include "widget/teacher/widgetinteractionteacher.h"
#include "widget/teacher/widgetwhiteboardteacher.h"
#include "widget/widgetcolorpallet.h"

#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {
// The class, the signed-in student and the teacher. Strokes are drawn under the last two ids, so
// own and foreign strokes can lie on one board.
const QString kClassId = QStringLiteral("7401");
const QString kSelf = QStringLiteral("1001");
const QString kTeacher = QStringLiteral("2002");

// Class pages as the strips meet them: a page that owns its board (placed deeper, by a layout) and
// takes the strip's colour button; the teacher's page also the teaching popups and the class switch.
class ClassWidget : public QWidget
{
    Q_OBJECT
public:
    // The board ends up a grandchild of the page, so a search among direct children alone would
    // miss it. Qt parentage owns the area, the layout and the board; callers keep the plain
    // pointer and must not delete it.
    template <typename Board> Board* makeBoard()
    {
        auto* area = new QWidget(this);
        auto* layout = new QVBoxLayout(area);
        auto* board = new Board(area);
        layout->addWidget(board);
        return board;
    }
    // Counts calls instead of keeping a flag, so a click that toggled the palette twice would
    // show.
    int colorClicks = 0;

public slots:
    void slot_toggleColorPallet() { ++colorClicks; }
};

class TeacherClassWidget : public ClassWidget
{
    Q_OBJECT
public:
    // Records calls in the order they arrive, each with the button handed over. The class switch
    // passes no button, so its entry holds a null pointer.
    QList<QPair<QString, QPushButton*>> calls;

public slots:
    void slot_plan_btn_clicked(QPushButton* btn) { calls.append({QStringLiteral("plan"), btn}); }
    void slot_video_btn_clicked(QPushButton* btn) { calls.append({QStringLiteral("video"), btn}); }
    void slot_audio_btn_clicked(QPushButton* btn) { calls.append({QStringLiteral("audio"), btn}); }
    void slot_desktop_btn_clicked(QPushButton* btn) { calls.append({QStringLiteral("desktop"), btn}); }
    void slot_switchClass() { calls.append({QStringLiteral("switch"), nullptr}); }
};

// Searches the strip's whole subtree by object name and type. A name that no button carries gives
// null, and callers use the result at once, so the names here have to match those the strips set.
QPushButton* buttonOf(QWidget* strip, const char* name)
{
    return strip->findChild<QPushButton*>(QLatin1String(name));
}

// Strokes from here have the same width, colour and points; the author id is their one difference.
// Two raw points make a line rather than a dot.
DrawCurveUnit* strokeOf(const QString& uid)
{
    auto* unit = new DrawCurveUnit(3, Qt::red, uid);
    unit->appendRawPoint(QPoint(100, 100));
    unit->appendRawPoint(QPoint(200, 200));
    return unit;
}

// Data rows carry this tag instead of a strip, because widgets have to be built inside the test
// itself.
enum class StripKind
{
    Student,
    Teacher,
};
} // namespace

// Lets the enum travel in a QVariant, which the data table uses for its columns. The macro has to
// stand outside any namespace and before the first use as a column type.
Q_DECLARE_METATYPE(StripKind)

// The tool strips on their class pages and the colour palette.
class TestToolStrips : public QObject
{
    Q_OBJECT
private:
    // A member, so the log's directory outlasts all tests; it is deleted together with the test
    // object.
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The log goes into the temporary directory, and the palette test later opens it through
        // currentFilePath().
        QVERIFY(ActionLog::instance()->init(m_dir.filePath(QStringLiteral("strips.action.log"))));
        SignedInStudent::signIn(kSelf, kClassId);
        MemberListBuilder().teacher(kTeacher).student(kSelf).own().fill();
    }

    // --- strips --------------------------------------------------------------------------------

    void studentStripDrivesItsPagesBoard()
    {
        ClassWidget page;
        auto* board = page.makeBoard<WidgetWhiteBoardStudent>();
        const auto lesson = BoardDriver::enterLesson(board, UserList::instance(), kClassId);
        // The board exists before the strip is built, so the strip can find it whether it looks at
        // construction or at the click.
        WidgetInteractionStudent strip(&page);
        QVERIFY(!strip.parent()); // the page's layout adopts it, not the constructor
        // This is the way back from board to button: the click goes from strip to board, and the
        // board's own mode changes return through this signal.
        connect(board, &WidgetWhiteBoard::signal_setClickedPenBtn, &strip,
            &WidgetInteraction::slot_setClickedPenBtn);

        QPushButton* pen = buttonOf(&strip, "btnPen");
        pen->click();
        QVERIFY(board->isPenMode());
        QVERIFY(pen->isChecked());
        // The board leaves pen mode by itself: the button follows.
        board->setEnablePen(true);
        // Passing true to setEnablePen is what ends pen mode here, although the name suggests the
        // opposite.
        QVERIFY(!board->isPenMode());
        QVERIFY(!pen->isChecked());

        // One stroke of each author makes two, and erasing leaves one. A further own stroke makes
        // two again, and undo leaves one. Each button thus has to remove exactly one stroke, not
        // clear the page.
        board->addDrawUnit(0, strokeOf(kTeacher));
        board->addDrawUnit(0, strokeOf(kSelf));
        buttonOf(&strip, "btnErase")->click();
        QCOMPARE(board->drawings().unitCount(0), 1);
        board->addDrawUnit(0, strokeOf(kSelf));
        buttonOf(&strip, "btnUndo")->click();
        QCOMPARE(board->drawings().unitCount(0), 1);

        // The colour button goes to the page, not to the board, so the page's counter shows the
        // click.
        buttonOf(&strip, "btnColor")->click();
        QCOMPARE(page.colorClicks, 1);
    }

    void stripOutsideAClassPageDrivesNothing()
    {
        // A plain widget holding a board as its direct child: the board would be easy to find, but
        // the parent is no class page, so the click must leave it alone.
        QWidget notAPage;
        auto* board = new WidgetWhiteBoardStudent(&notAPage);
        WidgetInteractionStudent strip(&notAPage);
        buttonOf(&strip, "btnPen")->click();
        QVERIFY(!board->isPenMode());
    }

    void teacherStripOnTheTeachersPage()
    {
        TeacherClassWidget page;
        auto* board = page.makeBoard<WidgetWhiteBoardTeacher>();
        const auto lesson = BoardDriver::enterLesson(board, UserList::instance(), kClassId);
        WidgetInteractionTeacher strip(&page);
        QPushButton* switchButton = buttonOf(&strip, "btnSwitch");
        // isHidden() is asked because the page is never shown: isVisible() would be false for each
        // button here, whereas isHidden() tells whether this one was hidden itself.
        QVERIFY(switchButton->isHidden());

        buttonOf(&strip, "btnText")->click();
        QVERIFY(board->isTextMode());
        buttonOf(&strip, "btnPen")->click();
        // Text and pen mode exclude each other, so choosing the pen has to end text mode too.
        QVERIFY(board->isPenMode() && !board->isTextMode());
        buttonOf(&strip, "btnColor")->click();
        QCOMPARE(page.colorClicks, 1);

        for (const char* name : {"btnTeachingPlan", "btnTeachingVideo", "btnTeachingAudio"})
            buttonOf(&strip, name)->click();
        strip.showSwitchBtn();
        QVERIFY(!switchButton->isHidden());
        switchButton->click();
        strip.hideSwitchBtn();
        QVERIFY(switchButton->isHidden());
        // Comparing the whole list checks three things at once: the order of the clicks, that no
        // slot ran twice, and that each teaching slot received its own button, compared by
        // address.
        const QList<QPair<QString, QPushButton*>> expected {{"plan", buttonOf(&strip, "btnTeachingPlan")},
            {"video", buttonOf(&strip, "btnTeachingVideo")}, {"audio", buttonOf(&strip, "btnTeachingAudio")},
            {"switch", nullptr}};
        QCOMPARE(page.calls, expected);
    }

    void studentPenGreysWithItsDisabledPicture()
    {
        WidgetInteractionStudent strip;
        QPushButton* pen = buttonOf(&strip, "btnPen");
        // The greyed look lives in the style sheet. Just the entry with offsets 0 0 0 0 changes to
        // the disabled picture; those with 138 and 230 stay, and enabling brings the first one
        // back.
        strip.slot_setEnablePenBtn(false);
        QVERIFY(!pen->isEnabled());
        const QString off = pen->styleSheet();
        QVERIFY2(off.contains(QLatin1String("icon_pen_disabled.png) 0 0 0 0 repeat")), qPrintable(off));
        // The checked states keep their pictures.
        QVERIFY(off.contains(QLatin1String("icon_pen.png) 0 0 0 138 repeat")));
        QVERIFY(off.contains(QLatin1String("icon_pen.png) 0 0 0 230 repeat")));
        strip.slot_setEnablePenBtn(true);
        QVERIFY(pen->isEnabled());
        QVERIFY(!pen->styleSheet().contains(QLatin1String("icon_pen_disabled.png")));
        QVERIFY(pen->styleSheet().contains(QLatin1String("icon_pen.png) 0 0 0 0 repeat")));
    }

    void teachingButtonsOneAtATime()
    {
        WidgetInteractionTeacher strip;
        QPushButton* plan = buttonOf(&strip, "btnTeachingPlan");
        QPushButton* video = buttonOf(&strip, "btnTeachingVideo");
        QPushButton* audio = buttonOf(&strip, "btnTeachingAudio");
        // Checked beforehand so that the reset has something to clear: it must uncheck the button
        // as well as enable all three.
        video->setChecked(true);
        strip.enableOnlyTeachingBtn(video);
        QVERIFY(!plan->isEnabled() && video->isEnabled() && !audio->isEnabled());
        strip.resetTeachingBtns();
        QVERIFY(plan->isEnabled() && video->isEnabled() && audio->isEnabled());
        QVERIFY(!video->isChecked());
        // A button outside the teaching group matches none of the three, so all of them end up
        // disabled.
        strip.enableOnlyTeachingBtn(buttonOf(&strip, "btnPen"));
        QVERIFY(!plan->isEnabled() && !video->isEnabled() && !audio->isEnabled());
    }

    // The switch button shown near the lesson's end moves no other button of the strip, inside the
    // class page's tools row.
    void switchButtonMovesNoOtherButton()
    {
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        // Stretches on both sides centre the strip. If showing the switch button made the strip
        // wider, both would shrink and all buttons would shift left, which is what this test
        // catches.
        layout->addStretch();
        auto* strip = new WidgetInteractionTeacher(&row);
        layout->addWidget(strip);
        layout->addStretch();
        row.resize(1024, 42);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        // Undo stands last on purpose: the switch button's place is measured from before.last().
        const QStringList names {QStringLiteral("btnPen"), QStringLiteral("btnText"),
            QStringLiteral("btnErase"), QStringLiteral("btnColor"), QStringLiteral("btnTeachingPlan"),
            QStringLiteral("btnTeachingVideo"), QStringLiteral("btnTeachingAudio"),
            QStringLiteral("btnUndo")};
        // Measured against the row, not the strip, so a shift of the strip as a whole counts too.
        const auto positions = [&] {
            QVector<QPoint> at;
            for (const QString& name : names)
                at.append(buttonOf(strip, qPrintable(name))->mapTo(&row, QPoint(0, 0)));
            return at;
        };
        const QVector<QPoint> before = positions();
        strip->showSwitchBtn();
        // Lets the pending layout work run. Without it the old positions could be read again and
        // the comparison would prove nothing.
        QApplication::processEvents();
        QPushButton* switchButton = buttonOf(strip, "btnSwitch");
        QVERIFY(switchButton->isVisible());
        QCOMPARE(positions(), before);
        // The switch button has to start at least 46 pixels right of undo's left edge: with undo
        // at 600, at 646 or beyond. The next check takes its inner point (45, 41), which must lie
        // within the strip; geometry() and mapTo(&row) both use the row's coordinates.
        QVERIFY(switchButton->mapTo(&row, QPoint(0, 0)).x() >= before.last().x() + 46);
        QVERIFY(strip->geometry().contains(switchButton->mapTo(&row, QPoint(45, 41))));
        strip->hideSwitchBtn();
        QApplication::processEvents();
        QCOMPARE(positions(), before);
    }

    void supervisionLeavesOnlyUndo()
    {
        WidgetInteractionStudent strip;
        strip.disableAll();
        for (const char* name : {"btnPen", "btnErase", "btnColor"})
            QVERIFY2(!buttonOf(&strip, name)->isEnabled(), name);
        QVERIFY(buttonOf(&strip, "btnUndo")->isEnabled());
    }

    // Indexes 12 and -1 lie just outside the palette's 0 to 11, one at each end. The two strips
    // also expect different picture names and suffixes for valid colours.
    void colourButtonPicture_data()
    {
        QTest::addColumn<StripKind>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("style"); // empty: unchanged
        QTest::newRow("student blue")
            << StripKind::Student << 5 << "border-image: url(:/image/class/btnBlue.png)";
        QTest::newRow("teacher white")
            << StripKind::Teacher << 11 << "border-image: url(:/image/class/btnWhite_t.png) 0 0 0 0 repeat";
        QTest::newRow("student, no such colour") << StripKind::Student << 12 << "";
        QTest::newRow("teacher, no such colour") << StripKind::Teacher << -1 << "";
    }

    void colourButtonPicture()
    {
        QFETCH(StripKind, kind);
        QFETCH(int, index);
        QFETCH(QString, style);
        std::unique_ptr<WidgetInteraction> strip;
        if (kind == StripKind::Student)
            strip = std::make_unique<WidgetInteractionStudent>();
        else
            strip = std::make_unique<WidgetInteractionTeacher>();
        QPushButton* color = buttonOf(strip.get(), "btnColor");
        const QString before = color->styleSheet();
        // A new strip shows a plain background colour, not a picture. The rows with an unknown
        // index must leave exactly this sheet, while valid ones replace it whole.
        QVERIFY(before.contains(QLatin1String("background-color: rgb(240, 100, 80)")));
        strip->slot_setColorBtnImg(index);
        QCOMPARE(color->styleSheet(), style.isEmpty() ? before : style);
    }

    // --- palette -------------------------------------------------------------------------------

    void newPaletteShowsRedChosenSilently()
    {
        QWidget page;
        WidgetColorPallet palette(&page);
        QCOMPARE(palette.selectedIndex(), 0);
        QCOMPARE(palette.button(0)->styleSheet(), WidgetColorPallet::selectedStyle(0));
        QVERIFY(WidgetColorPallet::selectedStyle(0).endsWith(QLatin1String("red.png) 0 0 0 80 repeat")));
        QCOMPARE(palette.button(11)->styleSheet(), WidgetColorPallet::normalStyle(11));
        QCOMPARE(palette.button(11)->color(), QColor(255, 255, 255));
        // The palette lies inside the page as a child widget and is not a window of its own.
        QVERIFY(!palette.isWindow());
    }

    void choosingAColourTellsBoardAndStripThenHides()
    {
        QWidget page;
        WidgetColorPallet palette(&page);
        WidgetInteractionStudent strip;
        connect(&palette, &WidgetColorPallet::signal_getColorIndex, &strip,
            &WidgetInteraction::slot_setColorBtnImg);
        // Both lambdas append to one list, so it also proves the sequence: the colour is announced
        // before the index.
        QStringList order;
        connect(&palette, &WidgetColorPallet::getColor,
            [&](const QColor& c) { order.append(c.name(QColor::HexArgb)); });
        connect(&palette, &WidgetColorPallet::signal_getColorIndex,
            [&](int i) { order.append(QString::number(i)); });
        QSignalSpy hidden(&palette, &WidgetColorPallet::signal_ColorPalletHidden);
        QSignalSpy shown(&palette, &WidgetColorPallet::signal_ColorPalletShowed);
        // The page comes first because a child of a hidden parent does not become visible.
        page.show();
        palette.show();
        QCOMPARE(shown.count(), 1);

        // Entry 9 is black: the list reads "#ff000000" with alpha, then "9", entry 0 falls back to
        // its normal style, and the connected strip takes the black picture.
        palette.button(9)->click();
        QCOMPARE(order, QStringList({"#ff000000", "9"}));
        QVERIFY(palette.isHidden());
        QCOMPARE(hidden.count(), 1);
        QCOMPARE(palette.selectedIndex(), 9);
        QCOMPARE(palette.button(9)->styleSheet(), WidgetColorPallet::selectedStyle(9));
        QCOMPARE(palette.button(0)->styleSheet(), WidgetColorPallet::normalStyle(0));
        QCOMPARE(buttonOf(&strip, "btnColor")->styleSheet(),
            QStringLiteral("border-image: url(:/image/class/btnBlack.png)"));
        // Read through a second handle while the log is in use, so the entry must already have
        // reached the file. It holds the colour with alpha but without the leading #.
        QFile log(ActionLog::instance()->currentFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("click_select_color,{value:ff000000}"));

        // The chosen entry again: both signals again, and the palette hides.
        order.clear();
        palette.show();
        palette.button(9)->click();
        QCOMPARE(order, QStringList({"#ff000000", "9"}));
        QVERIFY(palette.isHidden());
        QCOMPARE(hidden.count(), 2);
    }

    void setPenColorSelectsTheRolesColour()
    {
        WidgetColorPallet palette;
        QStringList order;
        connect(&palette, &WidgetColorPallet::getColor, [&](const QColor& c) { order.append(c.name()); });
        connect(&palette, &WidgetColorPallet::signal_getColorIndex,
            [&](int i) { order.append(QString::number(i)); });
        // A colour set from code announces itself like a click. 30, 101, 242 is 1e, 65, f2 in hex,
        // which is entry 5; the name lacks alpha because name() leaves it out by default.
        palette.setPenColor(QColor(30, 101, 242));
        QCOMPARE(order, QStringList({"#1e65f2", "5"}));
        QCOMPARE(palette.button(5)->styleSheet(), WidgetColorPallet::selectedStyle(5));
        QCOMPARE(palette.button(0)->styleSheet(), WidgetColorPallet::normalStyle(0));
    }

    void closeAndUnknownColoursChooseNothing()
    {
        QWidget page;
        WidgetColorPallet palette(&page);
        QSignalSpy colours(&palette, &WidgetColorPallet::getColor);
        QSignalSpy indexes(&palette, &WidgetColorPallet::signal_getColorIndex);
        QSignalSpy hidden(&palette, &WidgetColorPallet::signal_ColorPalletHidden);
        page.show();
        palette.show();
        palette.findChild<QPushButton*>(QStringLiteral("pushButtonClose"))->click();
        QVERIFY(palette.isHidden());
        QCOMPARE(hidden.count(), 1);

        // The spies have been listening since before the close button, so their zero counts cover
        // the close, a colour the palette lacks and an index beyond either end. The starting entry
        // 0 stays selected.
        palette.setPenColor(QColor(1, 2, 3));
        palette.selectColor(-1);
        palette.selectColor(12);
        QCOMPARE(colours.count(), 0);
        QCOMPARE(indexes.count(), 0);
        QCOMPARE(palette.selectedIndex(), 0);
        QCOMPARE(palette.button(0)->styleSheet(), WidgetColorPallet::selectedStyle(0));
    }
};

// Creates a QApplication, which has to exist before any widget is built.
QTEST_MAIN(TestToolStrips)
#include "test_toolstrips.moc"
