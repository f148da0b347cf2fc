#include "utility/pathutil.h"
#include "utility/widget/imageutil.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A picture whose red channel tells the source column and whose green channel the source row.
QPixmap gradient(int width, int height)
{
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
        QCOMPARE(label.styleSheet(), QStringLiteral("QLabel\n{\nborder-image:url(%1);\n}\n").arg(cropped));

        // The cached crop is reused as it is, not written again.
        QVERIFY(writePng(cropped, 1, 1));
        QVERIFY(ImageUtil::setBackgroundImage(&label, QStringLiteral("QLabel#x"), picture, true));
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
        QVERIFY2(cached.startsWith(PathUtil::getDownloadImageDir() + QLatin1Char('/')), qPrintable(cached));
        QVERIFY(QFileInfo::exists(cached));
        QCOMPARE(QDir(foreign.path()).entryList(QDir::Files | QDir::Hidden).size(), resource ? 0 : 1);
        QVERIFY(label.styleSheet().contains(cached));
    }

    void backgroundImageFailuresLeaveTheWidget()
    {
        QTemporaryDir dir;
        const QString notPicture = dir.filePath(QStringLiteral("note.png"));
        QFile file(notPicture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        const QString picture = dir.filePath(QStringLiteral("p.png"));
        QVERIFY(writePng(picture, 4, 4));

        QLabel label;
        label.setStyleSheet(QStringLiteral("QLabel\n{\ncolor:red;\n}\n"));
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
