/*
 * Checks two small widgets from the outside, through their calls and the object names of their
 * children: an overlay that takes the place of a layout's content, and a prompt that can count
 * down and close itself. Each test builds its own widgets, so the tests share nothing except the
 * application-wide translator. The expected English form texts hold only while no translator is
 * installed, so the Chinese test removes the one it installed.
 */
#include "mgr/languageinternationalization.h"
#include "utility/widget/loadingwidget.h"
#include "utility/widget/promptmessagewidget.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

class TestLoadingPrompt : public QObject
{
    Q_OBJECT
private slots:
    void overlaySwapsWithContent_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("contentShown");
        QTest::addColumn<QString>("panel"); // the panel shown, empty for none
        QTest::newRow("loading") << 0 << false << "widgetLoading";
        QTest::newRow("failed") << 1 << false << "widgetLoadingFailure";
        QTest::newRow("no-data") << 2 << false << "widgetNoData";
        // States 3 and 4 both bring the content back. The empty panel name equals none of the
        // three names tried in the loop, so all three panels must then be hidden.
        QTest::newRow("content") << 3 << true << "";
        QTest::newRow("content-after-load") << 4 << true << "";
    }

    void overlaySwapsWithContent()
    {
        QFETCH(int, state);
        QFETCH(bool, contentShown);
        QFETCH(QString, panel);

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* content = new QLabel(QStringLiteral("lessons"));
        layout->addWidget(content);
        auto* overlay = new LoadingWidget(layout, &window);
        window.show();
        // The overlay put itself into the layout it was given: the content has index 0 and the
        // overlay follows at 1.
        QCOMPARE(layout->indexOf(overlay), 1);
        QVERIFY(content->isVisible());
        QVERIFY(!overlay->isVisible());

        // Going through state 0 first hides the content, so rows 3 and 4 prove that it comes back,
        // not merely that it was never hidden. The "loading" row thereby also sets the same state
        // twice.
        overlay->setState(0);
        overlay->setState(state);
        QCOMPARE(overlay->getState(), state);
        QCOMPARE(content->isVisible(), contentShown);
        QCOMPARE(overlay->isVisible(), !contentShown);
        for (const char* name : {"widgetLoading", "widgetLoadingFailure", "widgetNoData"}) {
            auto* child = overlay->findChild<QWidget*>(QLatin1String(name));
            QVERIFY(child);
            // isHidden() reads the child's own flag. isVisible() would be false for every panel
            // once the overlay itself is hidden, and would prove nothing in the content rows.
            QCOMPARE(!child->isHidden(), panel == QLatin1String(name));
        }
    }

    void overlayAloneInItsLayoutShowsAndHidesItself()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* overlay = new LoadingWidget(layout, &window);
        window.show();
        overlay->setState(1);
        QVERIFY(overlay->isVisible());
        overlay->setState(3);
        QVERIFY(!overlay->isVisible());

        // Declared after its parent, so it is destroyed first and leaves the parent's child list;
        // in the reverse order the window would delete an object on the stack.
        LoadingWidget free(&window); // without a layout
        QCOMPARE(free.windowModality(), Qt::WindowModal);
        QVERIFY(free.isHidden());
        free.setState(2);
        QVERIFY(!free.isHidden());
    }

    void stateTextsAndReload()
    {
        LoadingWidget overlay(nullptr);
        QCOMPARE(overlay.objectName(), QStringLiteral("loadingWidget"));
        auto* loading = overlay.findChild<QLabel*>(QStringLiteral("labelLoadingNum"));
        auto* failure = overlay.findChild<QLabel*>(QStringLiteral("labelLoadingFailure"));
        auto* noData = overlay.findChild<QLabel*>(QStringLiteral("labelLoadingNoData"));
        QCOMPARE(loading->text(), QStringLiteral("Loading..."));
        QCOMPARE(failure->text(), QStringLiteral("The network is busy"));
        QCOMPARE(noData->text(), QStringLiteral("There is nothing"));

        overlay.setStateText(0, QStringLiteral("40%"));
        overlay.setStateText(1, QStringLiteral("failed"));
        overlay.setStateText(2, QStringLiteral("empty"));
        // State 3 has no label of its own: the three texts set just before must come through
        // unchanged.
        overlay.setStateText(3, QStringLiteral("ignored"));
        QCOMPARE(loading->text(), QStringLiteral("40%"));
        QCOMPARE(failure->text(), QStringLiteral("failed"));
        QCOMPARE(noData->text(), QStringLiteral("empty"));

        overlay.setColors(QStringLiteral("#123456"), QStringLiteral("#222222"), QStringLiteral("#333333"));
        QVERIFY(loading->styleSheet().contains(QStringLiteral("color:#123456;")));
        QVERIFY(
            loading->styleSheet().contains(QStringLiteral("font-size:18px;"))); // the form's own rule kept
        QVERIFY(overlay.findChild<QWidget*>(QStringLiteral("widget"))
                    ->styleSheet()
                    .contains("background-color:#333333;"));

        // click() emits within the call, so the spy can be read at once without running the event
        // loop.
        QSignalSpy reload(&overlay, &LoadingWidget::signal_reload);
        overlay.setState(1);
        overlay.findChild<QPushButton*>(QStringLiteral("pushButtonReload"))->click();
        QCOMPARE(reload.count(), 1);
        QCOMPARE(overlay.getState(), 1); // the owner decides what happens next
    }

    void chineseTranslationOfTheForm()
    {
        // Comes before the widget is built, so the test does not depend on a form being
        // retranslated later.
        LanguageInternationalization::instance()->init(); // the student build installs Chinese
        QVERIFY(LanguageInternationalization::instance()->installedTranslator());
        LoadingWidget overlay(nullptr);
        QCOMPARE(overlay.findChild<QLabel*>(QStringLiteral("labelLoadingFailure"))->text(),
            QStringLiteral("网络不给力呀"));
        QCOMPARE(overlay.findChild<QLabel*>(QStringLiteral("labelLoadingNoData"))->text(),
            QStringLiteral("这里什么都没有哦"));
        QCOMPARE(overlay.findChild<QPushButton*>(QStringLiteral("pushButtonReload"))->text(),
            QStringLiteral("点击重试"));
        QApplication::removeTranslator(LanguageInternationalization::instance()->installedTranslator());
    }

    void promptCountsDownAndClosesItself()
    {
        promptMessageWidget toast(QStringLiteral("Resources ready"), nullptr, 3, true);
        QCOMPARE(toast.text(), QStringLiteral("Resources ready (3)"));
        // The slot is called directly instead of waiting for seconds to pass. No event loop runs
        // between these checks, so no timer can add a step of its own.
        toast.slot_countdown();
        QCOMPARE(toast.text(), QStringLiteral("Resources ready (2)"));
        toast.slot_countdown();
        QCOMPARE(toast.text(), QStringLiteral("Resources ready (1)"));

        // Without the countdown no number is appended, and place markers such as %1 in the
        // caller's text are shown as they are.
        promptMessageWidget plain(QStringLiteral("%1 %2 stays"), nullptr, 3, false);
        QCOMPARE(plain.text(), QStringLiteral("%1 %2 stays"));

        QWidget window;
        window.resize(400, 300);
        window.show();
        promptMessageWidget::showPrompt(QStringLiteral("bye"), &window, 1, true);
        // The prompt deletes itself, so a guarded pointer is needed: it turns null, where a plain
        // one would dangle.
        QPointer<promptMessageWidget> shown = window.findChild<promptMessageWidget*>();
        QVERIFY(shown);
        QVERIFY(shown->isVisible());
        // The position is relative to the parent and uses integer division: a prompt 280 wide in
        // the 400 wide window would start at x = 60.
        QCOMPARE(shown->pos(), QPoint((400 - shown->width()) / 2, (300 - shown->height()) / 2));
        QTRY_VERIFY_WITH_TIMEOUT(shown.isNull(), 5000); // closed and deleted
    }

    // A notice without a window of its own lies over the active window, and only its rounded panel
    // is its window (no black corners without a compositing manager).
    void noticeOfItsOwnLiesOverTheActiveWindow()
    {
        QWidget window;
        window.setGeometry(150, 100, 900, 600);
        window.show();
        QApplication::setActiveWindow(&window);
        // Activation can arrive later than the request, and the notice is placed by the active
        // window, so the test waits before showing it.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        promptMessageWidget::showPrompt(QStringLiteral("All ready"), nullptr, 3, false);
        promptMessageWidget* shown = nullptr;
        // Having no parent, the notice can't be found as a child of the window; it is searched for
        // among the top-level widgets.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* prompt = qobject_cast<promptMessageWidget*>(top))
                shown = prompt;
        }
        QVERIFY(shown);
        QCOMPARE(shown->geometry().center(), window.frameGeometry().center());
        const QRect panel = shown->findChild<QWidget*>(QStringLiteral("widget"))->geometry();
        QVERIFY(shown->mask().contains(panel.center()));
        QVERIFY(!shown->mask().contains(panel.topLeft()));
        // The window does not own this notice and would not take it along when destroyed.
        shown->close();
    }

    void longPromptIsWidenedOnce()
    {
        const QString text(80, QLatin1Char('W'));
        promptMessageWidget toast(text, nullptr, 3, true);
        const QLabel* label = toast.findChild<QLabel*>(QStringLiteral("label"));
        const int expected
            = QFontMetrics(label->font()).horizontalAdvance(text + QStringLiteral(" (3)")) + 20;
        // Makes sure the text really exceeds 280, so that the widening is exercised whatever font
        // is in use.
        QVERIFY(expected > 280);
        QCOMPARE(toast.width(), expected);
        toast.slot_countdown();
        // The counter has gone from (3) to (2), yet the width stays the one worked out for the
        // first text.
        QCOMPARE(toast.width(), expected);
    }
};

QTEST_MAIN(TestLoadingPrompt)
#include "test_loadingprompt.moc"
