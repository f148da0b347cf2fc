// Where a dialog without a position of its own opens: in the middle of its window, inside the
// screen, with the size it really shows with (also when it is placed before its first layout).

#include "utility/widget/windowplacement.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

// A frameless pop-up whose size comes from its layout: 400 x 300 once laid out, the toolkit's
// default size before.
QWidget* newPopup(QWidget* parent)
{
    auto* popup = new QWidget(parent, Qt::Tool | Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(10, 10, 10, 10);
    auto* content = new QLabel(QStringLiteral("notice"), popup);
    content->setFixedSize(380, 280);
    layout->addWidget(content);
    return popup;
}

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

class TestWindowPlacement : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The cases below lay windows out on a screen of at least this size.
        QVERIFY(available().width() >= 640 && available().height() >= 480);
    }

    void theRuleCentresAndKeepsOnTheScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("topLeft");
        const QRect screen(0, 0, 800, 600);
        QTest::newRow("inside") << QSize(200, 100) << QRect(100, 100, 400, 300) << QPoint(200, 200);
        QTest::newRow("over the left and top edges")
            << QSize(300, 200) << QRect(-50, -40, 100, 80) << QPoint(0, 0);
        QTest::newRow("over the right and bottom edges")
            << QSize(300, 200) << QRect(700, 500, 200, 200) << QPoint(500, 400);
        QTest::newRow("larger than the screen: its corner on it")
            << QSize(1000, 700) << screen << QPoint(0, 0);
        QTest::newRow("centred on the screen") << QSize(400, 300) << screen << QPoint(200, 150);
    }
    void theRuleCentresAndKeepsOnTheScreen()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, area);
        QFETCH(QPoint, topLeft);
        QCOMPARE(WindowPlacement::centredWithin(size, area, QRect(0, 0, 800, 600)), topLeft);
    }

    // A pop-up placed before it was ever laid out (it still has the toolkit's default size) opens
    // with its real size in the middle of its window, and inside the screen where its window lies
    // near an edge.
    void aPopupPlacedBeforeItsFirstLayoutOpensOnTheScreen_data()
    {
        QTest::addColumn<QPoint>("parentOffset"); // the parent's place from the screen's middle
        QTest::addColumn<bool>("centred");
        QTest::newRow("parent in the middle") << QPoint(-100, -75) << true;
        QTest::newRow("parent in the bottom right corner") << QPoint(10000, 10000) << false;
        QTest::newRow("parent in the top left corner") << QPoint(-10000, -10000) << false;
    }
    void aPopupPlacedBeforeItsFirstLayoutOpensOnTheScreen()
    {
        QFETCH(QPoint, parentOffset);
        QFETCH(bool, centred);
        const QRect screen = available();
        auto parent = std::make_unique<QWidget>();
        parent->resize(200, 150);
        // Kept on the screen, never at its very origin (where the rule takes a window as not
        // placed yet).
        QPoint place = screen.center() + parentOffset;
        place.setX(qBound(screen.left() + 1, place.x(), screen.right() - 199));
        place.setY(qBound(screen.top() + 1, place.y(), screen.bottom() - 149));
        parent->move(place);
        parent->show();
        QVERIFY(QTest::qWaitForWindowExposed(parent.get()));

        QWidget* popup = newPopup(parent.get());
        WindowPlacement::centre(popup, parent.get());
        popup->show();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        QCOMPARE(popup->size(), QSize(400, 300));
        QVERIFY2(screen.contains(popup->frameGeometry()),
            qPrintable(QStringLiteral("pop-up at %1,%2 %3x%4")
                           .arg(popup->x())
                           .arg(popup->y())
                           .arg(popup->width())
                           .arg(popup->height())));
        if (centred) {
            const QPoint offset = popup->frameGeometry().center() - parent->frameGeometry().center();
            QVERIFY2(offset.manhattanLength() <= 2,
                qPrintable(QStringLiteral("%1,%2 from the middle").arg(offset.x()).arg(offset.y())));
        }
    }

    // A window of its own that was never laid out goes to the middle of the screen with its real
    // size.
    void aWindowOfItsOwnOpensInTheMiddleOfTheScreen()
    {
        std::unique_ptr<QWidget> window(newPopup(nullptr));
        WindowPlacement::centreOnScreen(window.get(), nullptr);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QPoint offset = window->frameGeometry().center() - available().center();
        QVERIFY2(offset.manhattanLength() <= 2,
            qPrintable(QStringLiteral("%1,%2 from the middle").arg(offset.x()).arg(offset.y())));
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "test_windowplacement.moc"
