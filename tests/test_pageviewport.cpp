// Where the whiteboard's page lies without a board: the zoom's steps, limits and fit, the page's
// placement and the scroll bars' clamping under the wheel, a drag and the bars' handles.

#include "biz/whiteboard/pageviewport.h"

#include <QtTest>

namespace {
// A portrait page (points) in the page area of an 800 x 600 board whose tools row ends at 40.
const QPair<float, float> kPortrait {595.0f, 842.0f};
// The board's full size. kArea below is the same width with the tools row taken off the height,
// 600 - 40 = 560, so the three constants have to change together.
const QSize kBoard(800, 600);
constexpr int kTop = 40;
const QSize kArea(800, 560);

// The smaller ratio wins so that the whole page is visible. For the portrait page, 800 / 595 is
// about 1.34 and 560 / 842 about 0.665, giving a fit of about 66.5 percent.
float fitOf(const QPair<float, float>& page, const QSize& area)
{
    return qMin(area.width() / page.first, area.height() / page.second) * 100.0f;
}

// Runs steps on view: "fit", "in", "out", "hide", "place:WxH", "wheel:X,Y", "drag:X,Y",
// "slideH:N", "slideV:N". Returns what the steps answered ("moved" / "still" for the wheel, the
// drag and the zoom steps), in order.
QStringList run(PageViewport& view, const QStringList& steps, const QPair<float, float>& page = kPortrait)
{
    QStringList answers;
    // Only steps that return a bool add an answer. "hide", "place", "slideH" and "slideV" add
    // none, so the expected lists are often shorter than the step lists.
    const auto said
        = [&](bool moved) { answers << (moved ? QStringLiteral("moved") : QStringLiteral("still")); };
    for (const QString& step : steps) {
        // The part before the colon is the step's name and the rest its argument; a step without a
        // colon gets an empty argument.
        const QString name = step.section(QLatin1Char(':'), 0, 0);
        const QString arg = step.section(QLatin1Char(':'), 1);
        const QStringList numbers = arg.split(QRegularExpression(QStringLiteral("[x,]")));
        // value() returns an empty string for an absent entry and toInt() turns that into 0, so
        // "slideH:30" gives a = 30 and b = 0, while "place:1000x1500" gives 1000 and 1500.
        const int a = numbers.value(0).toInt();
        const int b = numbers.value(1).toInt();
        if (name == QLatin1String("fit"))
            said(view.fit(page, kArea));
        else if (name == QLatin1String("in"))
            said(view.zoomIn(page, kArea));
        else if (name == QLatin1String("out"))
            said(view.zoomOut(page, kArea));
        else if (name == QLatin1String("hide"))
            view.hideBars();
        else if (name == QLatin1String("place"))
            view.place(QSize(a, b), kBoard.width(), kTop, kArea.height());
        else if (name == QLatin1String("wheel"))
            said(view.wheel(QPoint(a, b), kTop));
        else if (name == QLatin1String("drag"))
            said(view.drag(QPoint(a, b), kBoard, kTop));
        else if (name == QLatin1String("slideH"))
            view.slideHorizontal(a);
        else if (name == QLatin1String("slideV"))
            view.slideVertical(a, kTop);
        else
            qFatal("unknown step %s", qPrintable(step));
    }
    return answers;
}
} // namespace

// Each test builds its own PageViewport, so the zoom and the bars' values start afresh in every
// row and depend only on that row's steps.
class TestPageViewport : public QObject
{
    Q_OBJECT
private slots:
    // The zoom after the steps, as fit * factor + plus (the fit of the portrait page in the area).
    void zoom_data()
    {
        // Expected values are given relative to the fit, so the rows hold without repeating its
        // fraction: one step in is 66.5 * 1 + 10, about 76.5.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<float>("factor");
        QTest::addColumn<float>("plus");
        QTest::newRow("fit") << QStringList {"fit"} << 1.0f << 0.0f;
        QTest::newRow("one step in") << QStringList {"fit", "in"} << 1.0f << 10.0f;
        QTest::newRow("one step out") << QStringList {"fit", "out"} << 1.0f << -10.0f;
        QStringList many {"fit"};
        for (int i = 0; i < 20; ++i)
            many << QStringLiteral("in");
        // From about 66.5, six steps reach 126.5; the seventh would give 136.5 and is held at
        // twice the fit, about 133. The remaining steps press against that limit.
        QTest::newRow("in stops at twice the fit") << many << 2.0f << 0.0f;
        // Only the "in" entries change, because "fit" does not contain "in". Going out, the fourth
        // step would give 26.5 and is held at half the fit, about 33.25.
        many.replaceInStrings(QStringLiteral("in"), QStringLiteral("out"));
        QTest::newRow("out stops at half the fit") << many << 0.5f << 0.0f;
        QTest::newRow("in and out again") << QStringList {"fit", "in", "in", "out"} << 1.0f << 10.0f;
        QTest::newRow("back to the fit") << QStringList {"fit", "in", "in", "fit"} << 1.0f << 0.0f;
    }
    void zoom()
    {
        QFETCH(QStringList, steps);
        QFETCH(float, factor);
        QFETCH(float, plus);
        PageViewport view;
        const QStringList answers = run(view, steps);
        // Steps at a limit also have to answer "moved", so for zooming the answer means that the
        // page size was usable and not that the value changed.
        QVERIFY2(!answers.contains(QStringLiteral("still")), qPrintable(answers.join(',')));
        QCOMPARE(view.zoom(), fitOf(kPortrait, kArea) * factor + plus);
    }

    // Without a page size no step changes the zoom, and each says so.
    void noSizeNoZoom_data()
    {
        // Width and height are each tried as unusable. A NaN makes ordinary comparisons false, so
        // a guard written as width <= 0 alone would let it through.
        QTest::addColumn<float>("width");
        QTest::addColumn<float>("height");
        QTest::newRow("no page") << 0.0f << 0.0f;
        QTest::newRow("no height") << 595.0f << 0.0f;
        QTest::newRow("negative") << -595.0f << 842.0f;
        QTest::newRow("not a number") << float(qQNaN()) << 842.0f;
    }
    void noSizeNoZoom()
    {
        QFETCH(float, width);
        QFETCH(float, height);
        PageViewport view;
        QCOMPARE(run(view, {"fit", "in", "out"}, {width, height}), (QStringList {"still", "still", "still"}));
        // 100 is the zoom a new view starts with, so this shows that the refused steps left it
        // alone.
        QCOMPARE(view.zoom(), 100.0f);
    }

    // Steps on a page image of 1000 x 1500 (both bars: at most 200 across and 940 down) or a
    // small one; the bars' values and shown flags after them, and where the image lies.
    void scrolling_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("hShown");
        QTest::addColumn<int>("hValue");
        QTest::addColumn<bool>("vShown");
        QTest::addColumn<int>("vValue");
        QTest::addColumn<QPoint>("offset");

        // The bars' ranges are 1000 - 800 = 200 and 1500 - 560 = 940, and the first placement puts
        // both at half. The image's corner is then at minus the horizontal value and at kTop minus
        // the vertical one.
        QTest::newRow("a large image is centred with both bars")
            << QStringList {"place:1000x1500"} << QStringList() << true << 100 << true << 470
            << QPoint(-100, kTop - 470);
        // The free space is split evenly: (800 - 400) / 2 = 200 across and (560 - 300) / 2 = 130
        // below the tools row.
        QTest::newRow("a small image is centred without bars")
            << QStringList {"place:400x300"} << QStringList() << false << 0 << false << 0
            << QPoint(200, kTop + 130);
        // The two answers differ although nothing shifts: the wheel reports "still" without bars,
        // while a drag past the threshold reports "moved" even then.
        QTest::newRow("a small image ignores the wheel and the drag")
            << QStringList {"place:400x300", "wheel:0,-240", "drag:0,300"} << QStringList {"still", "moved"}
            << false << 0 << false << 0 << QPoint(200, kTop + 130);
        // A notch is 120 units of wheel delta, and 119 falls just short of it.
        QTest::newRow("less than a notch moves nothing")
            << QStringList {"place:1000x1500", "wheel:0,-119"} << QStringList {"still"} << true << 100 << true
            << 470 << QPoint(-100, kTop - 470);
        // A negative delta raises the bar's value: 470 + 240 = 710.
        QTest::newRow("two notches toward the user scroll 240 down")
            << QStringList {"place:1000x1500", "wheel:0,-240"} << QStringList {"moved"} << true << 100 << true
            << 710 << QPoint(-100, kTop - 710);
        QTest::newRow("the wheel stops at the top")
            << QStringList {"place:1000x1500", "wheel:0,6000"} << QStringList {"moved"} << true << 100 << true
            << 0 << QPoint(-100, kTop);
        QTest::newRow("the wheel stops at the bottom")
            << QStringList {"place:1000x1500", "wheel:0,-6000"} << QStringList {"moved"} << true << 100
            << true << 940 << QPoint(-100, kTop - 940);
        // The horizontal value would be 100 + 360 = 460 and is held at 200. The turn's vertical
        // part of 120 is ignored, so the vertical bar stays at 470.
        QTest::newRow("a sideways turn scrolls across, clamped")
            << QStringList {"place:1000x1500", "wheel:-360,120"} << QStringList {"moved"} << true << 200
            << true << 470 << QPoint(-200, kTop - 470);
        // A tenth of 800 x 600 is 80 x 60, so a drag of exactly that distance still counts as too
        // short.
        QTest::newRow("a drag shorter than a tenth of the board moves nothing")
            << QStringList {"place:1000x1500", "drag:80,60"} << QStringList {"still"} << true << 100 << true
            << 470 << QPoint(-100, kTop - 470);
        // Passing the threshold on one axis is enough for both: 50 across is under 80, but 100
        // down is over 60, so the values become 100 - 50 = 50 and 470 + 100 = 570.
        QTest::newRow("a longer drag moves both axes")
            << QStringList {"place:1000x1500", "drag:-50,100"} << QStringList {"moved"} << true << 50 << true
            << 570 << QPoint(-50, kTop - 570);
        QTest::newRow("a drag is clamped to the bars")
            << QStringList {"place:1000x1500", "drag:500,-2000"} << QStringList {"moved"} << true << 200
            << true << 0 << QPoint(-200, kTop);
        QTest::newRow("the handles move the image")
            << QStringList {"place:1000x1500", "slideH:30", "slideV:900"} << QStringList() << true << 30
            << true << 900 << QPoint(-30, kTop - 900);
        // The place is kept in proportion to the range and not in pixels: 940 of 940 becomes 2440
        // of 2440, where 3000 - 560 = 2440. The horizontal range is unchanged, and so is its 100.
        QTest::newRow("a larger image keeps the bar's place")
            << QStringList {"place:1000x1500", "slideV:940", "place:1000x3000"} << QStringList() << true
            << 100 << true << 2440 << QPoint(-100, kTop - 2440);
        // A value of 0 is treated as no place to keep, so the new image goes to half of 2440,
        // which is 1220, even though the user had scrolled to the top.
        QTest::newRow("a bar at its start centres the larger image")
            << QStringList {"place:1000x1500", "wheel:0,6000", "place:1000x3000"} << QStringList {"moved"}
            << true << 100 << true << 1220 << QPoint(-100, kTop - 1220);
        // Hiding the bars drops the remembered place: without "hide" the same image would stay at
        // 940.
        QTest::newRow("hidden bars centre the next image")
            << QStringList {"place:1000x1500", "slideV:940", "hide", "place:1000x1500"} << QStringList()
            << true << 100 << true << 470 << QPoint(-100, kTop - 470);
        // The 100 and 710 are only the last values before hiding; scrolling() does not compare a
        // hidden bar's value.
        QTest::newRow("a smaller image hides the bars")
            << QStringList {"place:1000x1500", "wheel:0,-240", "place:400x300"} << QStringList {"moved"}
            << false << 100 << false << 710 << QPoint(200, kTop + 130);
    }
    void scrolling()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, answers);
        QFETCH(bool, hShown);
        QFETCH(int, hValue);
        QFETCH(bool, vShown);
        QFETCH(int, vValue);
        QFETCH(QPoint, offset);
        PageViewport view;
        QCOMPARE(run(view, steps), answers);
        QCOMPARE(view.horizontal().shown, hShown);
        QCOMPARE(view.vertical().shown, vShown);
        // A hidden bar's value has no effect on where the image lies, so it is left unchecked; the
        // offset below is compared in every row.
        if (hShown)
            QCOMPARE(view.horizontal().value, hValue);
        if (vShown)
            QCOMPARE(view.vertical().value, vValue);
        QCOMPARE(view.offset(), offset);
        // A shown bar reaches exactly the image's far edge, and the image never leaves a gap.
        if (hShown)
            QCOMPARE(view.horizontal().maximum + kBoard.width(), 1000);
        if (vShown)
            QVERIFY(view.offset().y() <= kTop);
    }
};

// The guiless main is enough because the view is pure arithmetic on sizes and points and creates
// no widget.
QTEST_GUILESS_MAIN(TestPageViewport)
#include "test_pageviewport.moc"
