// The teaching-media play controllers over a real player of the media module and a real sound file: the
// length texts, the play/pause/resume cycle, the one finish at the end of the media, and the media length
// asked from the storage service ("?avinfo") of a loopback server and of the stand-in.

#include "mgr/http/httpmgr.h"
#include "standin-server/localhttpserver.h"
#include "standin-server/standinapi.h"
#include "standin-server/standinfiles.h"
#include "support/testsupport.h"
#include "utility/widget/mediamixingcontrolutil.h"
#include "utility/widget/mediaplayer.h"
#include "widget/mediaplayerfactory.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
constexpr int kWait = 15000;

// A controller of either family with its controls, over a player of the tone file.
struct Rig
{
    explicit Rig(bool video, const QString& file)
        : player(MediaPlayerFactory::create(nullptr))
    {
        player->setMedia(QUrl::fromLocalFile(file));
        player->setMuted(true);
        if (video)
            controller = std::make_unique<MediaWithAgoraMixingControlUtil>();
        else
            controller = std::make_unique<AudioMediaWithAgoraMixingControlUtil>();
        controller->init(player.get(), &button, &slider, &current, &whole);
    }
    std::unique_ptr<MediaPlayer> player;
    QPushButton button;
    QSlider slider {Qt::Horizontal};
    QLabel current;
    QLabel whole;
    std::unique_ptr<AudioMediaControlUtil> controller;
};
} // namespace

class TestMediaControls : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_tone;

private slots:
    void initTestCase()
    {
        QVERIFY(TestSupport::resetUserFolders());
        HttpMgr::instance()->init();
        QVERIFY(m_dir.isValid());
        m_tone = m_dir.filePath(QStringLiteral("tone.wav"));
        QFile file(m_tone);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(StandInFiles::toneWav(1200, 440));
    }

    void formatsLengths_data()
    {
        QTest::addColumn<int>("milliseconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "00:00";
        QTest::newRow("below a second boundary") << 59999 << "00:59";
        QTest::newRow("last of the short form") << 3599999 << "59:59";
        QTest::newRow("one hour") << 3600000 << "01:00:00";
        QTest::newRow("ten hours") << 36061000 << "10:01:01";
    }
    void formatsLengths()
    {
        QFETCH(int, milliseconds);
        QFETCH(QString, text);
        QCOMPARE(AudioMediaControlUtil::formatAudioDuration(milliseconds), text);
    }

    // Clicks play, pause, resume and pause again; then the end of the media finishes the play
    // once: idle, "00:00", the slider at its start. A later reset finishes again in the audio
    // family; the video family has forgotten its player and only warns.
    void playsPausesResumesAndFinishesOnce_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<int>("finishesAfterLaterReset");
        QTest::newRow("audio") << false << 2;
        QTest::newRow("video") << true << 1;
    }
    void playsPausesResumesAndFinishesOnce()
    {
        QFETCH(bool, video);
        QFETCH(int, finishesAfterLaterReset);
        Rig rig(video, m_tone);
        AudioMediaControlUtil* c = rig.controller.get();
        QSignalSpy plays(c, &AudioMediaControlUtil::signal_onPlay);
        QSignalSpy pauses(c, &AudioMediaControlUtil::signal_onPause);
        QSignalSpy resumes(c, &AudioMediaControlUtil::signal_onResume);
        QSignalSpy finishes(c, &AudioMediaControlUtil::signal_onFinished);

        c->onPlayButtonClicked();
        QVERIFY(c->isPlaying() && !c->isPaused());
        QVERIFY(rig.button.styleSheet().contains(QStringLiteral("icon_audio_pause.png")));
        QCOMPARE(rig.player->state(), MediaPlayer::PlayingState);
        c->onPlayButtonClicked();
        QVERIFY(c->isPlaying() && c->isPaused());
        QVERIFY(rig.button.styleSheet().contains(QStringLiteral("icon_audio_play.png")));
        QCOMPARE(rig.player->state(), MediaPlayer::PausedState);
        c->onPlayButtonClicked();
        QVERIFY(c->isPlaying() && !c->isPaused());
        QCOMPARE(rig.player->state(), MediaPlayer::PlayingState);
        QCOMPARE(plays.count(), 1);
        QCOMPARE(pauses.count(), 1);
        QCOMPARE(resumes.count(), 1);

        QTRY_VERIFY_WITH_TIMEOUT(rig.slider.value() > 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(finishes.count(), 1, kWait);
        QTest::qWait(200);
        QCOMPARE(finishes.count(), 1);
        QVERIFY(!c->isPlaying() && !c->isPaused());
        QCOMPARE(rig.current.text(), QStringLiteral("00:00"));
        QCOMPARE(rig.slider.value(), 1);
        QCOMPARE(rig.slider.minimum(), 1);
        QVERIFY(rig.slider.styleSheet().contains(QStringLiteral("#ffffff")));
        QVERIFY(rig.button.styleSheet().contains(QStringLiteral("icon_audio_play.png")));

        c->reset();
        QCOMPARE(finishes.count(), finishesAfterLaterReset);
    }

    // A controller without a player still moves through its states.
    void videoControllerWithoutPlayerStillPlays()
    {
        MediaWithAgoraMixingControlUtil c;
        c.init(nullptr, nullptr, nullptr, nullptr, nullptr);
        QSignalSpy plays(&c, &MediaWithAgoraMixingControlUtil::signal_onPlay);
        QSignalSpy finishes(&c, &MediaWithAgoraMixingControlUtil::signal_onFinished);
        c.onPlayButtonClicked();
        QVERIFY(c.isPlaying());
        QCOMPARE(plays.count(), 1);
        c.reset();
        QCOMPARE(finishes.count(), 0);
    }

    // The answer of url + "?avinfo" sets the length (slider maximum, total label); an answer that
    // cannot be read leaves the player's own length (the 1.2 s tone) in its place.
    void readsTheLengthFromAvInfo_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("label");
        const int own = 1200;
        QTest::newRow("duration text")
            << QByteArray(R"({"format":{"duration":"12.3456","size":"1"}})") << 12345 << "00:12";
        QTest::newRow("duration number") << QByteArray(R"({"format":{"duration":12.3}})") << own << "00:01";
        QTest::newRow("not json") << QByteArray("<html>busy</html>") << own << "00:01";
        QTest::newRow("no format") << QByteArray(R"({"streams":[]})") << own << "00:01";
        QTest::newRow("format empty") << QByteArray(R"({"format":{}})") << own << "00:01";
        QTest::newRow("negative") << QByteArray(R"({"format":{"duration":"-3"}})") << own << "00:01";
        QTest::newRow("beyond an int") << QByteArray(R"({"format":{"duration":"1e12"}})") << own << "00:01";
    }
    void readsTheLengthFromAvInfo()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, length);
        QFETCH(QString, label);
        LocalHttpServer server;
        QVERIFY(server.start());
        server.route("GET", QStringLiteral("/media/song.ogg"), [answer](const RecordedRequest& request) {
            return request.rawQuery == "avinfo" ? ScriptedResponse::json(answer)
                                                : ScriptedResponse::text("not asked", 404);
        });
        Rig rig(false, m_tone);
        auto* c = static_cast<AudioMediaWithAgoraMixingControlUtil*>(rig.controller.get());
        c->setAudioFile(server.url(QStringLiteral("/media/song.ogg")), m_tone);
        QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(QStringLiteral("/media/song.ogg")), 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(c->wholeDuration(), length, kWait);
        QTest::qWait(300); // the player's own length, arriving later, does not replace the service's
        QCOMPARE(c->wholeDuration(), length);
        QCOMPARE(rig.whole.text(), label);
        QCOMPARE(rig.slider.maximum(), length);
    }

    // The stand-in answers the length of the lesson's song; an empty address asks nothing.
    void standInAnswersTheSongsLength()
    {
        StandInApi api;
        QVERIFY(api.start());
        MediaWithAgoraMixingControlUtil c;
        QLabel whole;
        c.init(nullptr, nullptr, nullptr, nullptr, &whole);
        c.setAudioFile(api.origin() + QStringLiteral("/files/media/9001_2.ogg"), m_tone);
        QTRY_COMPARE_WITH_TIMEOUT(c.wholeDuration(), 8000, kWait);
        QCOMPARE(whole.text(), QStringLiteral("00:08"));

        MediaWithAgoraMixingControlUtil silent;
        silent.setAudioFile(QString(), m_tone);
        QCOMPARE(silent.mixing().audioFilePath(), m_tone);
        QVERIFY(silent.mixing().audioUrl().isEmpty());
    }
};

QTEST_MAIN(TestMediaControls)
#include "test_mediacontrols.moc"
