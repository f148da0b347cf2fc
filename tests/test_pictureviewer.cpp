/*
 * Checks the enlarged-picture viewer, from the bare scale arithmetic up to a shown window driven
 * by clicks and wheel events. Test pictures are written as PNG files into a temporary directory
 * and loaded by path, and the result is read back from the size of the pixmap in the viewer's
 * label. The log collector is installed once before the tests, because the case of an unreadable
 * picture looks for a logged message. Every test builds its own viewer, so the scale does not
 * carry over.
 */
#include "support/logcollector.h"
#include "utility/widget/imagezoom.h"
#include "utility/widget/showenlargeimage.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

namespace {

// An empty QSize stands for a label without a picture. pixmap() returns a null pointer then, so it
// must be tested before its size is read.
QSize shownSize(ShowEnlargeImage& viewer)
{
    const QPixmap* pixmap = viewer.findChild<QLabel*>(QStringLiteral("labelShowImage"))->pixmap();
    return pixmap ? pixmap->size() : QSize();
}

// Only the angle delta is filled in, 120 being one notch. sendEvent() delivers the event before
// returning, so it can live on the stack and the caller can check the scale at once.
void wheel(QWidget* widget, int delta)
{
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestPictureViewer : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // Returns the full path of the file written. A name used again overwrites the earlier picture,
    // as happens with each data row.
    QString picture(const QString& name, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = m_dir.filePath(name);
        image.save(path, "PNG");
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        LogCollector::install();
    }

    void zoomSteps()
    {
        QCOMPARE(ImageZoom::fitScale(400, 730), 1.0);
        // A picture is shrunk to the width but never enlarged: 730 / 1460 = 0.5, while 400 fits
        // already and stays at 1.0. A width of 0 gives 0.0 instead of a division by zero.
        QCOMPARE(ImageZoom::fitScale(1460, 730), 0.5);
        QCOMPARE(ImageZoom::fitScale(0, 730), 0.0);
        double scale = 1.0;
        for (int i = 0; i < 30; ++i)
            scale = ImageZoom::zoomIn(scale);
        QCOMPARE(scale, ImageZoom::kMaxScale);
        for (int i = 0; i < 30; ++i)
            scale = ImageZoom::zoomOut(scale);
        QCOMPARE(scale, ImageZoom::kMinScale);
        // Fractions are cut off and not rounded: 201 * 0.5 = 100.5 becomes 100.
        QCOMPARE(ImageZoom::scaledSize(QSize(300, 201), 0.5), QSize(150, 100));
    }

    void opensFittedToTheWindowWidth_data()
    {
        QTest::addColumn<QSize>("imageSize");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("narrower: own size") << QSize(300, 200) << QSize(300, 200);
        QTest::newRow("wider: the window's width") << QSize(1460, 1000) << QSize(730, 500);
    }

    void opensFittedToTheWindowWidth()
    {
        QFETCH(QSize, imageSize);
        QFETCH(QSize, shown);
        ShowEnlargeImage viewer;
        // The expected sizes in the data rows are worked out for this width, so a changed window
        // width fails here first.
        QCOMPARE(viewer.width(), 730);
        viewer.setImage(picture(QStringLiteral("p.png"), imageSize.width(), imageSize.height()));
        QCOMPARE(shownSize(viewer), shown);
    }

    // A viewer over a chat row opens in the middle of the row's window, and only its rounded panel
    // is the window, so no black corners show without a compositing manager.
    void opensInTheMiddleOfItsWindowAsThePanel()
    {
        QWidget window;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        window.resize(screen.size() - QSize(40, 40));
        window.move(screen.topLeft() + QPoint(20, 20));
        auto* row = new QWidget(&window);
        // The row sits in the bottom right corner, far from the window's middle, so a viewer
        // centred on its parent row instead of the window would fail the check.
        row->setGeometry(window.width() - 220, window.height() - 100, 200, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* viewer = new ShowEnlargeImage(row);
        viewer->setImage(picture(QStringLiteral("m.png"), 100, 50));
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        QCOMPARE(viewer->geometry().center(), window.frameGeometry().center());
        const QRect panel = viewer->findChild<QWidget*>(QStringLiteral("widget"))->geometry();
        // An empty region is what a widget without a mask returns, so this tells a missing mask
        // from one that merely leaves the corners out.
        QVERIFY(!viewer->mask().isEmpty());
        QVERIFY(viewer->mask().contains(panel.center()));
        QVERIFY(!viewer->mask().contains(QPoint(1, 1)));
        QVERIFY(!viewer->mask().contains(panel.topLeft())); // the rounded corner
    }

    void buttonsAndWheelZoom()
    {
        ShowEnlargeImage viewer;
        viewer.setImage(picture(QStringLiteral("q.png"), 100, 50));
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        auto* zoomIn = viewer.findChild<QPushButton*>(QStringLiteral("btnZoomIn"));
        auto* zoomOut = viewer.findChild<QPushButton*>(QStringLiteral("btnZoomOut"));

        QTest::mouseClick(zoomIn, Qt::LeftButton);
        QCOMPARE(shownSize(viewer), QSize(120, 60));
        QVERIFY(viewer.isVisible()); // a click on a button does not close the viewer
        // The first click gave 1.2, and steps of 0.2 need 14 more to reach 4.0; the other six
        // check that the scale stays at the limit.
        for (int i = 0; i < 20; ++i)
            zoomIn->click();
        QCOMPARE(viewer.scale(), 4.0);
        QCOMPARE(shownSize(viewer), QSize(400, 200));

        wheel(&viewer, 0); // no delta zooms out
        QVERIFY(qAbs(viewer.scale() - 3.8) < 1e-9);
        wheel(&viewer, 120);
        QCOMPARE(viewer.scale(), 4.0);
        // From 4.0 it takes 19 steps of 0.2 to get down to 0.2, so the last six clicks push
        // against the lower limit.
        for (int i = 0; i < 25; ++i)
            QTest::mouseClick(zoomOut, Qt::LeftButton);
        QCOMPARE(viewer.scale(), 0.2);
        QCOMPARE(shownSize(viewer), QSize(20, 10));
    }

    void aClickOnThePictureCloses()
    {
        // Allocated with new because WA_DeleteOnClose makes the viewer delete itself; an object on
        // the stack would be destroyed twice.
        auto* viewer = new ShowEnlargeImage;
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        // Becomes null when the viewer is destroyed. The deletion is deferred to the event loop,
        // hence the polling check at the end.
        QPointer<ShowEnlargeImage> alive(viewer);
        viewer->setImage(picture(QStringLiteral("r.png"), 100, 50));
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        QTest::mouseClick(viewer->findChild<QLabel*>(QStringLiteral("labelShowImage")), Qt::LeftButton);
        QTRY_VERIFY(alive.isNull());
    }

    void anUnreadablePictureShowsNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "missing.png";
        QTest::newRow("not a picture") << "text.png";
        QTest::newRow("empty file") << "empty.png";
    }

    void anUnreadablePictureShowsNothing()
    {
        // The inner block closes both files before the viewer reads them, which also flushes the
        // text to disk. Opening for writing is enough to create the empty one.
        QFETCH(QString, name);
        {
            QFile text(m_dir.filePath(QStringLiteral("text.png")));
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("this is no picture");
            QFile empty(m_dir.filePath(QStringLiteral("empty.png")));
            QVERIFY(empty.open(QIODevice::WriteOnly));
        }
        ShowEnlargeImage viewer;
        // A good picture is loaded first, so the empty size after the failed load shows that the
        // old picture was taken away.
        viewer.setImage(picture(QStringLiteral("before.png"), 100, 50));
        QCOMPARE(shownSize(viewer), QSize(100, 50));
        LogCollector::clear();

        viewer.setImage(m_dir.filePath(name));
        QCOMPARE(shownSize(viewer), QSize());
        QVERIFY(LogCollector::contains(QStringLiteral("ShowEnlargeImage: cannot read the picture")));
        // Zooming after a failed load must not bring back the previous picture from a kept copy.
        viewer.findChild<QPushButton*>(QStringLiteral("btnZoomIn"))->click();
        wheel(&viewer, -120);
        QCOMPARE(shownSize(viewer), QSize());
    }
};

QTEST_MAIN(TestPictureViewer)
#include "test_pictureviewer.moc"
