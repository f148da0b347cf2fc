/*
 * Drives a title bar through button clicks and synthesised double-clicks, and checks both the
 * signals it emits and what happens to the window it sits on. Tests that need a window build the
 * Window fixture, which shows itself on construction; one test uses a bar with no parent. Signals
 * are counted straight after a click, while maximised and minimised states are polled, because the
 * window system may apply them later. initTestCase has to run first, since it sets the server
 * origin that the help address starts with.
 */
#include "biz/httpapi/baseapis.h"
#include "support/urlcatcher.h"
#include "utility/widget/basemainwidget.h"
#include "utility/widget/stylesheetutil.h"
#include "utility/widget/widgettitlebar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A frameless window with a title bar, as the classroom window builds it.
struct Window
{
    // With closeParent true the bar's close button also closes the window; with false it only
    // signals.
    explicit Window(bool closeParent)
    {
        window.resize(800, 500);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        bar = new WidgetTitleBar(&window, closeParent);
        layout->addWidget(bar);
        layout->addStretch();
        window.show();
    }
    // Finds the button by object name, so the names used in the tests must match those the title
    // bar gives its children.
    QPushButton* button(const char* name) const { return bar->findChild<QPushButton*>(QLatin1String(name)); }
    QWidget* strip() const { return bar->findChild<QWidget*>(QStringLiteral("widgetTitleBar")); }

    BaseMainWidget window;
    // A child of window, which destroys it, so nothing here deletes it.
    WidgetTitleBar* bar = nullptr;
};

// Delivers one double-click event synchronously, with no press or release before it. The point
// (300, 20) is halfway down the 40-pixel strip.
void doubleClick(QWidget* widget, Qt::MouseButtons buttons = Qt::LeftButton)
{
    QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(300, 20), QPointF(300, 20), Qt::LeftButton,
        buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestTitleBar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The two origins differ so that a help address built from the wrong one fails in
        // helpOpensTheHelpCentreOfTheRole, which expects the first.
        qputenv("NORVALE_SERVER_LAN_TEST_ORIGIN", "http://127.0.0.1:9");
        qputenv("NORVALE_SERVER_MAIN_WEB_ORIGIN", "http://127.0.0.2:9");
        // Comes after both variables are set, so that the reload sees them.
        BaseApis::reloadConfiguration();
    }

    void formAfterConstruction()
    {
        Window w(true);
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QVERIFY(!w.button("pushButtonHelp")->isVisible());
        QVERIFY(w.button("pushButtonMin")->isVisible());
        QVERIFY(w.button("pushButtonMax")->isCheckable());
        QCOMPARE(w.strip()->height(), 40);
        // The help button shows the student build's picture, a sprite of two 80-pixel frames.
        const QString help = w.button("pushButtonHelp")->styleSheet();
        QVERIFY2(
            help.contains(QStringLiteral("border-image:url(:/image/class/icon_help.png) 0 0 0 0 repeat;")),
            qPrintable(help));
        // The last number is the cut from the left: 80 leaves out the first frame and shows the
        // second.
        QVERIFY2(
            help.contains(QStringLiteral("border-image:url(:/image/class/icon_help.png) 0 0 0 80 repeat;")),
            qPrintable(help));
    }

    // Each double-click must give exactly one signal and one change of state. After two of them
    // the window is normal again, so the button click that follows maximises it and brings the
    // count to 3.
    void doubleClickOnTheStripTogglesMaximised()
    {
        Window w(true);
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QSignalSpy max(w.bar, &WidgetTitleBar::signal_btnMax);

        doubleClick(w.strip());
        QTRY_VERIFY(w.window.isMaximized());
        QCOMPARE(max.count(), 1);
        doubleClick(w.strip());
        QTRY_VERIFY(!w.window.isMaximized());
        QCOMPARE(max.count(), 2);

        // The same through the button.
        w.button("pushButtonMax")->click();
        QTRY_VERIFY(w.window.isMaximized());
        QCOMPARE(max.count(), 3);
    }

    void maximiseToggleRewritesTheButtonPicture()
    {
        Window w(true);
        w.button("pushButtonMax")->click();
        QVector<StyleSheetSection> sections;
        // The sheet is parsed rather than compared as text, so only its selectors and properties
        // matter, not its spacing.
        StyleSheetUtil().parseStyleSheet(w.button("pushButtonMax")->styleSheet(), sections);
        QStringList selectors;
        for (const StyleSheetSection& section : sections) {
            selectors.append(section.selector);
            bool hasImage = false;
            for (const StyleSheetProperty& property : section.properties)
                hasImage |= property.key == QLatin1String("border-image")
                    && property.value == QLatin1String("url(:/image/class/window_maximize.png)");
            QVERIFY2(hasImage, qPrintable(section.selector));
        }
        QCOMPARE(selectors,
            (QStringList {QStringLiteral("QPushButton"), QStringLiteral("QPushButton:hover"),
                QStringLiteral("QPushButton:pressed")}));
        // The rewrite may replace the picture but must leave other properties in place; outline is
        // the sample. The selector comparison above has already ended the test if there were no
        // sections, so first() is valid.
        bool keepsOutline = false;
        for (const StyleSheetProperty& property : sections.first().properties)
            keepsOutline |= property.key == QLatin1String("outline");
        QVERIFY(keepsOutline);
    }

    void minimiseAndClose()
    {
        Window w(true);
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QSignalSpy min(w.bar, &WidgetTitleBar::signal_btnMin);
        QSignalSpy close(w.bar, &WidgetTitleBar::signal_btnClose);
        QSignalSpy windowClosed(&w.window, &BaseMainWidget::signal_close);

        w.button("pushButtonMin")->click();
        QCOMPARE(min.count(), 1);
        QTRY_VERIFY(w.window.isMinimized());
        // Restored so that the close step starts from a normal window.
        w.window.showNormal();

        w.button("closePushButton")->click();
        QCOMPARE(close.count(), 1);
        QCOMPARE(windowClosed.count(), 1);
        // The window is a member of w, so closing has to hide it and not delete it.
        QVERIFY(!w.window.isVisible());
    }

    void closeLeavesTheWindowToItsOwner()
    {
        Window w(false);
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QSignalSpy close(w.bar, &WidgetTitleBar::signal_btnClose);
        w.button("closePushButton")->click();
        QCOMPARE(close.count(), 1);
        QVERIFY(w.window.isVisible());
    }

    // closeParent is true here as well, so the close button is pressed with no window behind the
    // bar to act on.
    void withoutParentTheButtonsOnlySignal()
    {
        WidgetTitleBar bar(nullptr, true);
        QSignalSpy min(&bar, &WidgetTitleBar::signal_btnMin);
        QSignalSpy max(&bar, &WidgetTitleBar::signal_btnMax);
        QSignalSpy close(&bar, &WidgetTitleBar::signal_btnClose);
        bar.findChild<QPushButton*>(QStringLiteral("pushButtonMin"))->click();
        bar.findChild<QPushButton*>(QStringLiteral("pushButtonMax"))->click();
        bar.findChild<QPushButton*>(QStringLiteral("closePushButton"))->click();
        QCOMPARE(min.count() + max.count() + close.count(), 3);
    }

    void helpOpensTheHelpCentreOfTheRole()
    {
        QCOMPARE(WidgetTitleBar::helpUrl(), QStringLiteral("http://127.0.0.1:9/hook/Web/PlatformInfo/index"));
        // Created before the click so that the opened address lands in its list. Comparing the
        // whole list also proves that the address was opened only once.
        UrlCatcher catcher;
        Window w(true);
        // The button is hidden in this build, but click() works on a hidden button as long as it
        // is enabled.
        w.button("pushButtonHelp")->click();
        QCOMPARE(catcher.urls,
            (QList<QUrl> {QUrl(QStringLiteral("http://127.0.0.1:9/hook/Web/PlatformInfo/index"))}));
    }
};

QTEST_MAIN(TestTitleBar)
#include "test_titlebar.moc"
