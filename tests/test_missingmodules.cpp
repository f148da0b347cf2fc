// A client whose media modules are missing (the setting modules/folder points at a folder that holds
// only the PDF module, so that the courseware still opens): each missing module is reported where its object
// would be made, and the lesson goes on without sound and video: the student signs in, enters the lesson,
// draws on the board, and the players, the join sound and the volume read give way with a logged reason.

#include "biz/whiteboard/pdffile.h"
#include "live/liveengine.h"
#include "mgr/zostrovamgr.h"
#include "platform/modulelibrary.h"
#include "standin-server/standinapi.h"
#include "support/lessonrunner.h"
#include "support/lessonservers.h"
#include "support/messagecapture.h"
#include "utility/systemvolumeutil.h"
#include "utility/widget/mediaplayer.h"
#include "widget/joinsoundplayer.h"
#include "widget/mediaplayerfactory.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
const QString kClassId = QStringLiteral("9001"); // the stand-in's lesson of two students
constexpr int kWaitMs = 30000;
} // namespace

class TestMissingModules : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_modules;
    LessonServers m_servers;
    std::unique_ptr<MessageCapture> m_log;
    std::unique_ptr<LessonRunner> m_self;

private slots:
    void initTestCase()
    {
        LESSON_SERVERS_PREPARE_TEST();
        QVERIFY(m_modules.isValid());
        const QString pdf = ModuleLibrary::findModule(QString::fromLatin1(kPdfModuleName));
        QVERIFY(QFile::copy(pdf, m_modules.filePath(QFileInfo(pdf).fileName())));
        qputenv("NORVALE_MODULES_FOLDER", QFile::encodeName(m_modules.path()));
        QString error;
        QVERIFY2(m_servers.start({kClassId}, &error), qPrintable(error));
        m_log = std::make_unique<MessageCapture>();
        m_self = std::make_unique<LessonRunner>();
        QVERIFY2(
            m_self->signIn(StandInApi::demoStudent().username, StandInApi::demoStudent().password, &error),
            qPrintable(error));
        QVERIFY2(m_self->enter(kClassId, &error), qPrintable(error));
    }

    // Signing in asked for the engine: no engine, the reason logged once, and no fatal start
    // failure (which would end the program).
    void theEngineIsReportedMissingAtSignIn()
    {
        QVERIFY(!ZoStrovaMgr::instance()->engine());
        QVERIFY(!LiveEngine::instance());
        QVERIFY2(LiveEngine::loadError().contains(QStringLiteral("libnorvale-live.so not found")),
            qPrintable(LiveEngine::loadError()));
        QVERIFY(m_log->contains(QStringLiteral("live engine unavailable")));
        QVERIFY(!m_log->contains(QStringLiteral("the program restarts")));
    }

    // The lesson goes on: both message connections in the lesson, the courseware open, a stroke
    // on the board.
    void theLessonGoesOnWithoutMedia()
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_self->isConnected(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_self->isBoardReady(), kWaitMs);
        const int before = m_self->units().size();
        m_self->drawStroke({QPoint(100, 100), QPoint(160, 130), QPoint(220, 120)});
        QTRY_COMPARE_WITH_TIMEOUT(m_self->units().size(), before + 1, kWaitMs);
    }

    // Players and the volume read give way, each with its reason logged where it is made.
    void playersAndVolumeGiveWay()
    {
        MessageCapture log;
        QVERIFY(!MediaPlayerFactory::create(nullptr));
        QVERIFY2(log.contains(QStringLiteral("libnorvale-media.so not found"))
                || m_log->contains(QStringLiteral("libnorvale-media.so not found")),
            qPrintable(log.messages().join(QLatin1Char('\n'))));
        // A sound file that is there: only the player is missing.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile sound(dir.filePath(QStringLiteral("join.wav")));
        QVERIFY(sound.open(QIODevice::WriteOnly) && sound.write("RIFF") == 4);
        sound.close();
        MediaJoinSoundPlayer join;
        join.play(sound.fileName(), 50);
        QVERIFY(log.contains(QStringLiteral("no player, the media module is missing")));
        MediaPlayerFactory::prepareInBackground();
        QCOMPARE(SystemVolumeUtil::getSystemVolume(), SystemVolumeUtil::kFallbackVolume);
        QVERIFY(log.contains(QStringLiteral("libnorvale-volume.so not found")));
    }

    void cleanupTestCase()
    {
        if (m_self)
            m_self->leave();
        m_self.reset();
    }
};

QTEST_MAIN(TestMissingModules)
#include "test_missingmodules.moc"
