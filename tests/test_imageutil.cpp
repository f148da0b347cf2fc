/*
 * Checks the picture helpers with images made on the spot: cropping about the centre, reading a
 * picture within a pixel limit, and showing a picture as a widget's background. The background
 * tests follow one path: the picture is cropped to the widget's size, the crop is stored in a file
 * of its own, and the widget's style sheet points to that file. The crop lies beside a picture in
 * the program's data folder and in the download image folder for others. A call that fails must
 * leave the style sheet as it was.
 */
#include "support/messagecapture.h"
#include "support/testimages.h"
#include "utility/pathutil.h"
#include "utility/widget/imageutil.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A picture whose red channel tells the source column and whose green channel the source row.
QPixmap gradient(int width, int height)
{
    // A colour channel holds 0 to 255, so the pattern repeats after 256 pixels and column 305
    // looks like column 49. The offsets expected below stay under 50, far from the next repeat.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 0));
    return QPixmap::fromImage(image);
}

bool writePng(const QString& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The format is named because the callers use file names whose ending does not tell it, such
    // as avatar.jpg or a crop ending in .30_20.
    return image.save(path, "PNG");
}
} // namespace

class TestImageUtil : public QObject
{
    Q_OBJECT
private slots:
    void centerCropTakesTheMiddle_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<int>("firstColumn"); // source column of the crop's left edge
        QTest::addColumn<int>("firstRow");
        // To cover 200 x 200, 400 x 300 shrinks by 1.5 to about 267 x 200. The 67 spare columns
        // leave 33 on the left, and 33 x 1.5 is about 49 in the source. The portrait row is the
        // same with the axes swapped.
        QTest::newRow("landscape") << QSize(400, 300) << QSize(200, 200) << 49 << 0;
        QTest::newRow("portrait") << QSize(300, 400) << QSize(200, 200) << 0 << 49;
        QTest::newRow("same-shape") << QSize(200, 100) << QSize(100, 50) << 0 << 0;
    }

    void centerCropTakesTheMiddle()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, target);
        QFETCH(int, firstColumn);
        QFETCH(int, firstRow);
        const QPixmap cropped = ImageUtil::centerCrop(
            gradient(source.width(), source.height()), target.width(), target.height());
        QCOMPARE(cropped.size(), target);
        const QRgb corner = cropped.toImage().pixel(0, 0);
        // Nearest-pixel scaling may land one column or row either side of the exact value.
        QVERIFY2(qAbs(qRed(corner) - firstColumn) <= 1, qPrintable(QString::number(qRed(corner))));
        QVERIFY2(qAbs(qGreen(corner) - firstRow) <= 1, qPrintable(QString::number(qGreen(corner))));
    }

    void centerCropOfNothingIsEmpty()
    {
        QVERIFY(ImageUtil::centerCrop(QPixmap(), 10, 10).isNull());
        QVERIFY(ImageUtil::centerCrop(gradient(10, 10), 0, 10).isNull());
        QVERIFY(ImageUtil::centerCrop(gradient(10, 10), 10, 0).isNull());
    }

    void croppedPathNamesTheSize()
    {
        QCOMPARE(ImageUtil::croppedImageFilePath(QStringLiteral("a/b.png"), 300, 200),
            QStringLiteral("a/b.png.300_200"));
    }

    void backgroundImageCropsOnceBesideOwnPicture()
    {
        const QString dir = PathUtil::joinPath(PathUtil::getBaseDir(), QStringLiteral("pictures"));
        // A crop left from before would be reused, and the checks below would then pass without
        // any cropping.
        QDir(dir).removeRecursively(); // nothing from an earlier run
        QVERIFY(PathUtil::ensureDir(dir));
        const QString picture = PathUtil::joinPath(dir, QStringLiteral("avatar.jpg")); // PNG bytes, JPEG name
        QVERIFY(writePng(picture, 60, 40));

        QLabel label;
        label.resize(30, 20);
        QVERIFY(ImageUtil::setBackgroundImage(&label, QStringLiteral("QLabel"), picture, false));
        const QString cropped = picture + QStringLiteral(".30_20");
        QVERIFY(QFileInfo::exists(cropped));
        QCOMPARE(QImage(cropped).size(), QSize(30, 20));
        // The last argument chooses the property: false gives border-image here, true gives
        // background-image in the second call. Here the whole sheet is compared, so nothing else
        // may be in it.
        QCOMPARE(label.styleSheet(), QStringLiteral("QLabel\n{\nborder-image:url(%1);\n}\n").arg(cropped));

        // The cached crop is reused as it is, not written again.
        QVERIFY(writePng(cropped, 1, 1));
        QVERIFY(ImageUtil::setBackgroundImage(&label, QStringLiteral("QLabel#x"), picture, true));
        // The 1 x 1 picture acts as a marker: cropping again would have put a 30 x 20 one back in
        // its place.
        QCOMPARE(QImage(cropped).size(), QSize(1, 1));
        QVERIFY(label.styleSheet().contains(
            QStringLiteral("QLabel#x\n{\nbackground-image:url(%1);\n}\n").arg(cropped)));
    }

    void foreignAndResourcePicturesAreCroppedIntoTheCache_data()
    {
        QTest::addColumn<bool>("resource");
        QTest::newRow("foreign-folder") << false;
        QTest::newRow("compiled-in") << true;
    }

    void foreignAndResourcePicturesAreCroppedIntoTheCache()
    {
        QFETCH(bool, resource);
        QTemporaryDir foreign; // outside the program's data folder
        QVERIFY(foreign.isValid());
        // A path starting with ":/" lies inside the program and cannot be written to, so its crop
        // needs another place.
        QString picture = QStringLiteral(":/qt-project.org/styles/commonstyle/images/up-16.png");
        if (resource) {
            QVERIFY2(QFile::exists(picture), "the toolkit's own resource picture is missing");
        } else {
            picture = foreign.filePath(QStringLiteral("p.png"));
            QVERIFY(writePng(picture, 16, 16));
        }

        QLabel label;
        label.resize(8, 8);
        QVERIFY(ImageUtil::setBackgroundImage(&label, QStringLiteral("QLabel"), picture, true));
        const QString cached = ImageUtil::croppedCacheFilePath(picture, 8, 8);
        // The slash is part of the comparison so that a folder whose name merely begins the same
        // does not pass.
        QVERIFY2(cached.startsWith(PathUtil::getDownloadImageDir() + QLatin1Char('/')), qPrintable(cached));
        QVERIFY(QFileInfo::exists(cached));
        // The foreign folder must hold nothing but the picture itself, or nothing at all in the
        // resource case. Hidden files are counted too, so a crop under a dotted name would show.
        QCOMPARE(QDir(foreign.path()).entryList(QDir::Files | QDir::Hidden).size(), resource ? 0 : 1);
        QVERIFY(label.styleSheet().contains(cached));
    }

    // A picture's size is read before it is decoded: one over the pixel limit is refused whatever
    // its file size (a blank 8000 x 7000 PNG is a few kilobytes); one within it is decoded only at
    // the size that covers what is shown.
    void picturesAreSizedBeforeDecoding_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("fit");
        QTest::addColumn<QSize>("decoded"); // empty: refused
        QTest::newRow("over-the-limit") << QSize(8000, 7000) << QSize(80, 88) << QSize();
        // The larger of the two factors counts, so that the result covers the fit: 88 / 3000 beats
        // 80 / 4000, and 4000 x 88 / 3000 is about 117. The 40 x 30 picture in the next row is
        // smaller than the fit and is not enlarged.
        QTest::newRow("thumbnail-of-a-photo") << QSize(4000, 3000) << QSize(80, 88) << QSize(117, 88);
        QTest::newRow("small-is-whole") << QSize(40, 30) << QSize(80, 88) << QSize(40, 30);
        QTest::newRow("no-fit-is-whole") << QSize(400, 300) << QSize() << QSize(400, 300);
    }

    void picturesAreSizedBeforeDecoding()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, fit);
        QFETCH(QSize, decoded);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("p.png"));
        QVERIFY(TestImages::writeFlatPng(file, picture.width(), picture.height()));
        // The size is reported for the refused picture as well, since the limit applies to
        // decoding.
        QCOMPARE(ImageUtil::pictureSize(file), picture);
        // Has to exist before the read, or the refusal's message would not be captured.
        MessageCapture logs;
        const QImage image = ImageUtil::readBounded(file, fit);
        if (decoded.isEmpty()) {
            QVERIFY(image.isNull());
            QVERIFY(logs.contains(QStringLiteral("more than %1 pixels").arg(ImageUtil::kMaxImagePixels)));
        } else {
            QCOMPARE(image.size(), decoded);
        }
    }

    // The background form crops on a worker: the style changes only when the crop is ready, and a
    // refused picture leaves the widget as it was.
    void backgroundImageInTheBackground()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.png"));
        const QString huge = dir.filePath(QStringLiteral("huge.png"));
        QVERIFY(TestImages::writeFlatPng(good, 1200, 900, true));
        // 81 million pixels, more than the 56 million of 8000 x 7000 refused above.
        QVERIFY(TestImages::writeFlatPng(huge, 9000, 9000));
        QLabel label;
        label.resize(80, 88);
        const QString before = label.styleSheet();
        // Gathers the outcomes of the three calls below in order. The callbacks hold a reference
        // to it, so it must outlive them.
        QList<bool> results;
        ImageUtil::setBackgroundImageAsync(
            &label, QStringLiteral("QLabel"), good, true, [&results](bool shown) { results << shown; });
        // The callback must not run inside the call itself; the wait that follows runs the event
        // loop, which lets the result in.
        QVERIFY(results.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(results, QList<bool> {true}, 10000);
        const QString cached = ImageUtil::croppedCacheFilePath(good, 80, 88);
        QVERIFY(label.styleSheet().contains(cached));
        QCOMPARE(QImage(cached).size(), QSize(80, 88));

        QLabel other;
        other.resize(80, 88);
        ImageUtil::setBackgroundImageAsync(
            &other, QStringLiteral("QLabel"), huge, true, [&results](bool shown) { results << shown; });
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, 10000);
        QVERIFY(!results.last());
        // The sheet was taken from the first label while that was still new, and a new label has
        // the same one.
        QCOMPARE(other.styleSheet(), before);

        // A widget gone before its crop is ready is left alone.
        auto* gone = new QLabel;
        gone->resize(80, 88);
        ImageUtil::setBackgroundImageAsync(
            gone, QStringLiteral("QLabel"), good, true, [&results](bool shown) { results << shown; });
        // Deleted before the event loop runs again, so no result can have been delivered yet. The
        // count staying at 2 shows that the callback is dropped along with the widget.
        delete gone;
        QTest::qWait(200);
        QCOMPARE(results.size(), 2);
    }

    void backgroundImageFailuresLeaveTheWidget()
    {
        QTemporaryDir dir;
        const QString notPicture = dir.filePath(QStringLiteral("note.png"));
        QFile file(notPicture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        // Closing flushes the buffered text, so that the file has its content when it is read by
        // name.
        file.close();
        const QString picture = dir.filePath(QStringLiteral("p.png"));
        QVERIFY(writePng(picture, 4, 4));

        QLabel label;
        // Starting from a sheet with content shows a failed call that clears it as well as one
        // that adds to it.
        label.setStyleSheet(QStringLiteral("QLabel\n{\ncolor:red;\n}\n"));
        // The first two calls get a readable picture, so only the null widget or the empty
        // selector can be the cause of the refusal.
        QVERIFY(!ImageUtil::setBackgroundImage(nullptr, QStringLiteral("QLabel"), picture, false));
        QVERIFY(!ImageUtil::setBackgroundImage(&label, QString(), picture, false));
        QVERIFY(!ImageUtil::setBackgroundImage(&label, QStringLiteral("QLabel"), notPicture, false));
        QVERIFY(!ImageUtil::setBackgroundImage(
            &label, QStringLiteral("QLabel"), dir.filePath("missing.png"), false));
        QCOMPARE(label.styleSheet(), QStringLiteral("QLabel\n{\ncolor:red;\n}\n"));
    }
};

QTEST_MAIN(TestImageUtil)
#include "test_imageutil.moc"
