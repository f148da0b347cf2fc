/*
 * Checks the screen scale factors chosen at start-up and the picture and colour tables compiled
 * into the program. The factor tests hand plain screen sizes to the calculation, while two others
 * go through Qt's scale variables in the process environment. That environment is shared by all
 * tests, so those two clear the variables they use before and after. The table tests compare
 * parallel tables index by index and load the named pictures from the resources, so a wrong entry
 * and a missing picture both fail.
 */
#include "startup/screenscalefactors.h"
#include "utility/constants.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QtTest>

// Runs without any application object: the scale factors must be found before the program makes
// its own, and compiled-in resources must resolve from the first line of main.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    // The threshold is 1920 * 1080 = 2073600 pixels times the square of the factor: 1.5 gives
    // 2073600 * 2.25 = 4665600. A third is not exact as a float, yet 4/3 must still come out as
    // the whole number 3686400.
    void areaThresholds()
    {
        QCOMPARE(ScreenScaleFactors::areaThreshold(1.0f), qint64(2073600));
        QCOMPARE(ScreenScaleFactors::areaThreshold(1.25f), qint64(3240000));
        QCOMPARE(ScreenScaleFactors::areaThreshold(4.0f / 3.0f), qint64(3686400));
        QCOMPARE(ScreenScaleFactors::areaThreshold(1.5f), qint64(4665600));
        QCOMPARE(ScreenScaleFactors::areaThreshold(1.75f), qint64(6350400));
        QCOMPARE(ScreenScaleFactors::areaThreshold(2.0f), qint64(8294400));
    }

    void scaleFactors_data()
    {
        // A screen gets the smallest factor whose threshold is not below its area. 1920 x 1081 has
        // 2075520 pixels, more than 2073600, and moves on to 1.25; above the last threshold the
        // factor stays at 2. Factors are written with six significant digits, each followed by a
        // semicolon, also the last.
        QTest::addColumn<QList<QSize>>("screens");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no screen") << QList<QSize> {} << QString();
        QTest::newRow("1366x768 below the first threshold") << QList<QSize> {{1366, 768}} << "1;";
        QTest::newRow("1920x1080") << QList<QSize> {{1920, 1080}} << "1;";
        QTest::newRow("1920x1081 just above") << QList<QSize> {{1920, 1081}} << "1.25;";
        QTest::newRow("2400x1350 exactly 1.25") << QList<QSize> {{2400, 1350}} << "1.25;";
        QTest::newRow("2560x1440 exactly 4/3") << QList<QSize> {{2560, 1440}} << "1.33333;";
        QTest::newRow("2880x1620 exactly 1.5") << QList<QSize> {{2880, 1620}} << "1.5;";
        QTest::newRow("3360x1890 exactly 1.75") << QList<QSize> {{3360, 1890}} << "1.75;";
        QTest::newRow("3840x2160") << QList<QSize> {{3840, 2160}} << "2;";
        QTest::newRow("5120x2880 above every threshold") << QList<QSize> {{5120, 2880}} << "2;";
        QTest::newRow("two screens in order") << QList<QSize> {{1920, 1080}, {2560, 1440}} << "1;1.33333;";
        QTest::newRow("three screens")
            << QList<QSize> {{3840, 2160}, {1366, 768}, {2880, 1620}} << "2;1;1.5;";
    }

    void scaleFactors()
    {
        QFETCH(QList<QSize>, screens);
        QFETCH(QString, expected);
        QCOMPARE(ScreenScaleFactors::factorsText(screens), expected);
    }

    void scaleVariablesLeaveFactorsToTheUser_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::newRow("none set") << QByteArray();
        QTest::newRow("QT_AUTO_SCREEN_SCALE_FACTOR") << QByteArray("QT_AUTO_SCREEN_SCALE_FACTOR");
        QTest::newRow("QT_SCALE_FACTOR") << QByteArray("QT_SCALE_FACTOR");
        QTest::newRow("QT_SCREEN_SCALE_FACTORS") << QByteArray("QT_SCREEN_SCALE_FACTORS");
    }

    void scaleVariablesLeaveFactorsToTheUser()
    {
        QFETCH(QByteArray, variable);
        // All three are removed first, as the test may inherit them from the shell; then the row's
        // variable is the only one set.
        for (const char* name : {"QT_AUTO_SCREEN_SCALE_FACTOR", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"})
            qunsetenv(name);
        // The value is "0" on purpose: the mere presence of a variable must be enough to leave
        // scaling to the user.
        if (!variable.isEmpty())
            qputenv(variable.constData(), "0");
        QCOMPARE(ScreenScaleFactors::shouldApply(), variable.isEmpty());
        qunsetenv(variable.constData());
    }

    // The offscreen platform has one screen of 800 x 600.
    void applyWritesOneFactorPerScreen()
    {
        // Cleared beforehand, so the value read back can only come from the call. 800 x 600 lies
        // below the first threshold, which gives the factor 1.
        qunsetenv("QT_SCREEN_SCALE_FACTORS");
        applyScreenScaleFactors();
        QCOMPARE(qgetenv("QT_SCREEN_SCALE_FACTORS"), QByteArray("1;"));
        QVERIFY(!QCoreApplication::instance()); // the temporary application object is gone
        qunsetenv("QT_SCREEN_SCALE_FACTORS");
    }

    void colourIndexMeansOneColourInEveryTable_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QString>("student");
        QTest::addColumn<QString>("teacher");
        const char* names[] = {"red", "brown", "orange", "yellow", "purple", "blue", "cyan", "lime", "pink",
            "black", "gray", "white"};
        const char* argb[] = {"#f54330", "#be4614", "#ff7812", "#ffde16", "#be6ee6", "#1e65f2", "#1edab4",
            "#67e81f", "#fa8cbe", "#000000", "#777777", "#ffffff"};
        // The name and colour lists are read by index up to PEN_COLOR_COUNT, so they need at least
        // that many entries in the order of the tables. Index 7 expects #67e81f, lime.png,
        // btnLime.png and btnLime_t.png.
        for (int i = 0; i < PEN_COLOR_COUNT; ++i) {
            QString capital = QString::fromLatin1(names[i]);
            capital[0] = capital.at(0).toUpper();
            QTest::newRow(names[i]) << i << QString::fromLatin1(argb[i])
                                    << QString::fromLatin1(names[i]) + ".png"
                                    << "btn" + capital + ".png"
                                    << "btn" + capital + "_t.png";
        }
    }

    void colourIndexMeansOneColourInEveryTable()
    {
        QFETCH(int, index);
        QFETCH(QString, colour);
        QFETCH(QString, palette);
        QFETCH(QString, student);
        QFETCH(QString, teacher);
        // QColor::name() leaves out the alpha channel, so opacity needs the separate check below.
        QCOMPARE(PenColorTable[index].name(), colour);
        QCOMPARE(PenColorTable[index].alpha(), 255);
        QCOMPARE(PenColorImageTable[index], palette);
        QCOMPARE(ColorBtnImageTable[index], student);
        QCOMPARE(ColorBtnImageTableTeacher[index], teacher);
        for (const QString& name : {palette, student, teacher})
            QVERIFY2(!QImage(":/image/class/" + name).isNull(), qPrintable(name));
    }

    void flowerImagesHaveTheirTableSizes()
    {
        // The prize table is indexed with the size of the other one, so it must be at least as
        // long.
        for (size_t i = 0; i < FlowerImageTable.size(); ++i) {
            QCOMPARE(FlowerImageTable[i].imagePath, PrizeFlowerImageTable[i].imagePath);
            QCOMPARE(FlowerImageTable[i].width, PrizeFlowerImageTable[i].width);
        }
        for (size_t i = 0; i < PrizeFlowerImageTable.size(); ++i) {
            const FlowerImageInfo& flower = PrizeFlowerImageTable[i];
            // File numbers start at 1 and indexes at 0, so index 6 is flower7.png.
            QCOMPARE(flower.imagePath, QStringLiteral(":/image/class/flower%1.png").arg(i + 1));
            const QImage image(flower.imagePath);
            QVERIFY2(!image.isNull(), qPrintable(flower.imagePath));
            QCOMPARE(image.size(), QSize(flower.width, flower.height));
        }
        // Fixed numbers catch the case in which a picture and its table entry are changed
        // together, which the loop would accept.
        QCOMPARE(PrizeFlowerImageTable[6].width, 64);
        QCOMPARE(PrizeFlowerImageTable[13].height, 39);
    }
};

QTEST_APPLESS_MAIN(TestStartup)
#include "test_startup.moc"
