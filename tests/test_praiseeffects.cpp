#include "utility/widget/mediaplayer.h"
#include "widget/praisecontroller.h"
#include "widget/praiseeffectswidget.h"
#include "widget/widgetvideoitems.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {
constexpr int kWait = 10000;

// A classroom window with a column of two tiles on its right, as the class page lays them out.
struct Room
{
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    WidgetVideoItemS* tile = nullptr;

    explicit Room(bool maximised)
    {
        window->setObjectName(QStringLiteral("WidgetClassRoom"));
        auto* row = new QHBoxLayout(window.get());
        row->addStretch(1);
        auto* column = new QWidget(window.get());
        column->setFixedWidth(280);
        auto* tiles = new QVBoxLayout(column);
        for (int i = 0; i < 2; ++i) {
            auto* item = new WidgetVideoItemS(column);
            UserInfo user;
            user.uid = QString::number(1001 + i);
            user.userType = 1;
            item->setUserInfo(user);
            tiles->addWidget(item);
            if (i == 1)
                tile = item;
        }
        tiles->addStretch(1);
        row->addWidget(column);
        window->resize(1000, 650);
        if (maximised)
            window->showMaximized();
        else
            window->show();
    }
};
} // namespace

// The praise overlay: where and how large the trophy is, its frames, its flight to the tile and
// its end, without a tile, with its window gone, and the sound's volume and player.
class TestPraiseEffects : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(PraiseEffectsWidget::getSoundEffectFile()), "sound beside the test");
    }

    void theTrophyTakesItsSizeFromTheWindow_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<QSize>("size");
        QTest::newRow("normal window") << false << QSize(450, 386);
        QTest::newRow("maximised window") << true << QSize(540, 463);
    }

    void theTrophyTakesItsSizeFromTheWindow()
    {
        QFETCH(bool, maximised);
        QFETCH(QSize, size);
        Room room(maximised);
        QVERIFY(QTest::qWaitForWindowExposed(room.window.get()));
        PraiseEffectsWidget overlay(room.window.get());
        QCOMPARE(overlay.geometry(), room.window->rect());
        const QLabel* trophy = overlay.trophyLabel();
        QCOMPARE(trophy->size(), size);
        QCOMPARE(trophy->pos(),
            QPoint(overlay.width() / 2 - 3 * size.width() / 4, overlay.height() / 2 - size.height() / 3));
    }

    // Without a compositing manager as with one, the effect shows the page around the trophy and
    // through its transparent parts (a translucent window of its own showed a black box there): a
    // grab of the classroom window with the effect running differs from the page only where the
    // trophy's frame has colour, and shows the trophy there.
    void theEffectShowsThePageAroundTheTrophy()
    {
        Room room(false);
        QVERIFY(QTest::qWaitForWindowExposed(room.window.get()));
        const QImage page = room.window->grab().toImage();
        PraiseEffectsWidget overlay(room.window.get());
        overlay.show();
        QTRY_VERIFY_WITH_TIMEOUT(overlay.frameNumber() >= 10, kWait);
        const int frame = overlay.frameNumber();
        const QImage shown = room.window->grab().toImage();
        const QImage trophy = QImage(QStringLiteral(":/image/trophy/trophy_%1.png").arg(frame))
                                  .convertToFormat(QImage::Format_ARGB32);
        const QRect box = overlay.trophyLabel()->geometry();
        QCOMPARE(trophy.size(), box.size()); // drawn at its own size: pixel for pixel
        QCOMPARE(shown.size(), page.size());
        int pageChanged = 0;
        int opaque = 0;
        int opaqueShown = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const QPoint at(x, y);
                const int alpha = box.contains(at) ? qAlpha(trophy.pixel(at - box.topLeft())) : 0;
                const bool same = shown.pixel(at) == page.pixel(at);
                if (alpha == 0) {
                    pageChanged += same ? 0 : 1;
                } else if (alpha == 255) {
                    ++opaque;
                    opaqueShown += same ? 0 : 1;
                }
            }
        }
        QVERIFY2(pageChanged == 0,
            qPrintable(QStringLiteral("%1 pixels of the page around the trophy changed").arg(pageChanged)));
        QVERIFY2(opaque > 1000 && opaqueShown > opaque / 2,
            qPrintable(
                QStringLiteral("the trophy shows on %1 of its %2 pixels").arg(opaqueShown).arg(opaque)));
    }

    void theSoundPlaysAtTwiceTheMasterVolume_data()
    {
        QTest::addColumn<int>("master");
        QTest::addColumn<int>("volume");
        QTest::newRow("silent") << 0 << 0;
        QTest::newRow("20 %") << 20 << 40;
        QTest::newRow("unreadable master (30)") << 30 << 60;
        QTest::newRow("half") << 50 << 100;
        QTest::newRow("70 %") << 70 << 100;
    }

    void theSoundPlaysAtTwiceTheMasterVolume()
    {
        QFETCH(int, master);
        QFETCH(int, volume);
        QCOMPARE(PraiseEffectsWidget::soundVolumeFor(master), volume);
    }

    // The frames run to the last one and stay there; the trophy flies onto the tile from 3 s and the
    // overlay closes when it arrives. The sound's player goes with the overlay.
    void theTrophyFliesToTheTileAndTheOverlayCloses()
    {
        Room room(false);
        QVERIFY(QTest::qWaitForWindowExposed(room.window.get()));
        // The flight's timer starts with the overlay: the clock starts before it.
        QElapsedTimer clock;
        clock.start();
        auto* overlay = new PraiseEffectsWidget(room.window.get());
        overlay->setTargetWidget(room.tile);
        QPointer<MediaPlayer> player = overlay->soundPlayer();
        QVERIFY(player);
        QCOMPARE(player->parent(), overlay);
        QSignalSpy closed(overlay, &PraiseEffectsWidget::signal_close);
        overlay->show();
        QTRY_VERIFY_WITH_TIMEOUT(overlay->findChild<QPropertyAnimation*>(), kWait);
        // A coarse timer may come a little early, never much.
        QVERIFY2(clock.elapsed() >= PraiseEffectsWidget::kFlightStartMs * 95 / 100,
            qPrintable(QString::number(clock.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, kWait);
        QVERIFY(!overlay->isVisible());
        QCOMPARE(overlay->frameNumber(), PraiseEffectsWidget::kFrameCount);
        QVERIFY(overlay->trophyLabel()->styleSheet().contains(QLatin1String("trophy_71.png")));
        const QRect end(overlay->width() - room.tile->width(), room.tile->y() + 60, overlay->width() / 6,
            overlay->height() / 6);
        QCOMPARE(overlay->trophyLabel()->geometry(), end);
        delete overlay;
        QVERIFY(!player);
    }

    // Praise for a member without a tile, or whose tile went away: no flight, the overlay closes
    // when the flight would have started.
    void withoutATileTheOverlayClosesWithoutAFlight_data()
    {
        QTest::addColumn<bool>("tileGoesAway");
        QTest::newRow("no tile") << false;
        QTest::newRow("tile gone before the flight") << true;
    }

    void withoutATileTheOverlayClosesWithoutAFlight()
    {
        QFETCH(bool, tileGoesAway);
        Room room(false);
        PraiseEffectsWidget overlay(room.window.get());
        if (tileGoesAway) {
            overlay.setTargetWidget(room.tile);
            QTimer::singleShot(500, [&room] { delete room.tile; });
        }
        const QRect start = overlay.trophyLabel()->geometry();
        QSignalSpy closed(&overlay, &PraiseEffectsWidget::signal_close);
        overlay.show();
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, kWait);
        QVERIFY(!overlay.findChild<QPropertyAnimation*>());
        QCOMPARE(overlay.trophyLabel()->geometry(), start);
    }

    // The page's wait for the overlay ends when the overlay closes, and also when the classroom
    // window goes away with the overlay in the middle of the effect.
    void theWaitForTheOverlayEnds_data()
    {
        QTest::addColumn<bool>("windowCloses");
        QTest::newRow("overlay closes") << false;
        QTest::newRow("window deleted meanwhile") << true;
    }

    void theWaitForTheOverlayEnds()
    {
        QFETCH(bool, windowCloses);
        auto room = std::make_unique<Room>(false);
        QPointer<QWidget> window = room->window.get();
        if (windowCloses)
            QTimer::singleShot(300, [&room] { room.reset(); });
        QElapsedTimer clock;
        clock.start();
        PraiseController::showOverlay(window, room->tile);
        QVERIFY(clock.elapsed() < kWait);
        QCOMPARE(window.isNull(), windowCloses);
        if (window)
            QVERIFY(window->findChildren<PraiseEffectsWidget*>().isEmpty());
    }
};

QTEST_MAIN(TestPraiseEffects)
#include "test_praiseeffects.moc"
