// The teacher's next-lesson button end to end, with two members in two processes: this process is
// the student's client, the classpeer_teacher helper the teacher's; each signs in to the stand-in
// API and enters lesson 9001 as the lobby enters it (signalling and MQTT through a real broker, the
// media channel through a private Janus server with a room for each of the day's two lessons).
// They see each other's video; the teacher presses the next-lesson button; both move on to lesson
// 9002 and see each other's video again within five seconds of the press, with no dialog holding
// either start. With NORVALE_TEST_SCREENSHOTS set to a folder, both classroom windows after the
// switch are saved there (and, on a real X screen, the whole screen).

#include "standin-server/standinapi.h"
#include "support/impeer.h"
#include "support/lessonrunner.h"
#include "support/lessonservers.h"
#include "support/testsupport.h"
#include "widget/widgetclassroom.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {
const QString kClassId = QStringLiteral("9001");
const QString kNextClassId = QStringLiteral("9002"); // the stand-in's next lesson of the day
constexpr int kWaitMs = 30000;
constexpr int kSwitchMs = 5000; // from the press to both members' video in the next lesson
constexpr int kFrames = 15; // pictures a tile must have shown

// What the other member reports of itself and of one member's tile.
struct PeerView
{
    int frames = -1;
    bool inChannel = false;
    QString classId;
};
} // namespace

class TestNextLesson : public QObject
{
    Q_OBJECT
private:
    LessonServers m_servers;
    std::unique_ptr<LessonRunner> m_self;
    ImPeer m_teacher {QStringLiteral("classpeer_teacher")};
    QTemporaryDir m_teacherHome;
    int m_stateId = 0;
    // Dialogs that held this process's event loop; each is closed as soon as it is seen, so that a
    // dialog never holds the test itself.
    QStringList m_heldBy;
    QTimer m_dialogWatch;

    QString teacherUid() const { return StandInApi::demoTeacher().id; }

    PeerView teacherView(const QString& uid)
    {
        const int id = ++m_stateId;
        m_teacher.send(ImPeer::command(QStringLiteral("state"), {{"id", id}, {"uid", uid}}));
        const ImPeer::Event event = m_teacher.waitFor(QStringLiteral("state"), 5000,
            [id](const ImPeer::Event& e) { return e.args.at(0).toInt() == id; });
        PeerView view;
        if (event.name.isEmpty())
            return view;
        view.frames = event.args.at(1).toInt();
        view.inChannel = event.args.at(2).toBool();
        view.classId = event.args.at(8).toString();
        return view;
    }

    // Both members are in classId and each tile of the other is in the channel with pictures.
    bool bothSeeEachOther(const QString& classId, PeerView* teacherSees)
    {
        *teacherSees = teacherView(m_self->ownUid());
        return m_self->classId() == classId && m_self->isInChannel(teacherUid())
            && m_self->framesFrom(teacherUid()) > kFrames && teacherSees->classId == classId
            && teacherSees->inChannel && teacherSees->frames > kFrames;
    }

    // Polls both members until they see each other in classId or timeoutMs has passed.
    bool waitUntilBothSeeEachOther(const QString& classId, int timeoutMs, QString* last)
    {
        QDeadlineTimer deadline(timeoutMs);
        PeerView teacherSees;
        do {
            if (bothSeeEachOther(classId, &teacherSees))
                return true;
            QTest::qWait(50);
        } while (!deadline.hasExpired());
        *last = QStringLiteral("student: lesson %1, teacher's tile in the channel %2 with %3 pictures; "
                               "teacher: lesson %4, student's tile in the channel %5 with %6 pictures")
                    .arg(m_self->classId())
                    .arg(m_self->isInChannel(teacherUid()))
                    .arg(m_self->framesFrom(teacherUid()))
                    .arg(teacherSees.classId)
                    .arg(teacherSees.inChannel)
                    .arg(teacherSees.frames);
        return false;
    }

    void shoot(const QString& name)
    {
        const QString shots = qEnvironmentVariable("NORVALE_TEST_SCREENSHOTS");
        if (shots.isEmpty())
            return;
        QDir().mkpath(shots);
        QVERIFY(m_self->save(QDir(shots).filePath(QStringLiteral("student-") + name)));
        m_teacher.send(ImPeer::command(QStringLiteral("grab"),
            {{"id", ++m_stateId}, {"path", QDir(shots).filePath(QStringLiteral("teacher-") + name)}}));
        QVERIFY(m_teacher.waitFor(QStringLiteral("grabbed"), kWaitMs).args.at(1).toBool());
        if (!qEnvironmentVariableIsEmpty("DISPLAY")
            && QGuiApplication::platformName() == QLatin1String("xcb")) {
            WidgetClassRoom* room = m_self->room();
            room->raise();
            room->activateWindow();
            QTest::qWait(500);
            QProcess::execute(QStringLiteral("import"),
                {QStringLiteral("-window"), QStringLiteral("root"),
                    QDir(shots).filePath(QStringLiteral("desktop-") + name)});
        }
    }

private slots:
    void initTestCase()
    {
        LESSON_SERVERS_PREPARE_TEST();
        QVERIFY(m_teacherHome.isValid());

        connect(&m_dialogWatch, &QTimer::timeout, this, [this] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                const auto* box = qobject_cast<QMessageBox*>(dialog);
                m_heldBy.append(box ? box->text() : dialog->objectName());
                dialog->close();
            }
        });
        m_dialogWatch.start(500);

        QString error;
        QVERIFY2(m_servers.start({kClassId, kNextClassId}, &error), qPrintable(error));

        // The teacher: its own home (settings, logs), the same servers, the day's two lessons.
        QVERIFY2(m_teacher.start(TestSupport::environmentWithHome(m_teacherHome.path())),
            qPrintable(m_teacher.errors()));
        m_teacher.send(ImPeer::command(QStringLiteral("enter"),
            {{"account", StandInApi::demoTeacher().username},
                {"password", StandInApi::demoTeacher().password}, {"classId", kClassId},
                {"day", QJsonArray {kClassId, kNextClassId}}}));

        m_self = std::make_unique<LessonRunner>();
        QVERIFY2(
            m_self->signIn(StandInApi::demoStudent().username, StandInApi::demoStudent().password, &error),
            qPrintable(error));
        QVERIFY2(m_self->enter(kClassId, &error), qPrintable(error));
        const ImPeer::Event entered = m_teacher.waitFor(QStringLiteral("entered"), kWaitMs);
        QVERIFY2(entered.args.at(0).toBool(),
            qPrintable(entered.args.at(2).toString() + " / " + m_teacher.errors().right(3000)));
        QCOMPARE(entered.args.at(1).toString(), teacherUid());
    }

    void cleanup()
    {
        if (!QTest::currentTestFailed())
            return;
        const QStringList lines = m_teacher.errors().split(QLatin1Char('\n'));
        for (const QString& line : lines.mid(qMax(0, lines.size() - 200)))
            qInfo().noquote() << "teacher:" << line.left(400);
    }

    void cleanupTestCase()
    {
        m_dialogWatch.stop();
        if (m_teacher.events(QStringLiteral("ready")).isEmpty())
            return;
        m_teacher.send(ImPeer::command(QStringLiteral("leave")));
        m_teacher.waitFor(QStringLiteral("left"), 10000);
        m_teacher.stop();
        m_self.reset();
    }

    void bothSeeEachOtherInTheFirstLesson()
    {
        QString last;
        QVERIFY2(waitUntilBothSeeEachOther(kClassId, kWaitMs, &last), qPrintable(last));
        QVERIFY2(m_heldBy.isEmpty(), qPrintable(m_heldBy.join(" | ")));
    }

    // The button moves both members on to the next lesson: each sees the other's video there within
    // five seconds of the press, and no dialog held either lesson's start (the next lesson begins
    // later: its start time is told without waiting).
    void afterTheNextLessonButtonBothSeeEachOtherWithinFiveSeconds()
    {
        m_teacher.send(ImPeer::command(QStringLiteral("next"), {{"id", ++m_stateId}}));
        const ImPeer::Event pressed = m_teacher.waitFor(QStringLiteral("next.pressed"), kWaitMs);
        QElapsedTimer sincePress;
        sincePress.start();
        QVERIFY2(pressed.args.at(1).toBool(), "the teacher's page offered no next-lesson button");

        QString last;
        const bool seen = waitUntilBothSeeEachOther(kNextClassId, kSwitchMs, &last);
        qInfo("next lesson: both members saw each other's video %lld ms after the press",
            static_cast<long long>(sincePress.elapsed()));
        QVERIFY2(seen, qPrintable(last));
        QVERIFY2(m_heldBy.isEmpty(),
            qPrintable(QStringLiteral("a dialog held the student's client: ") + m_heldBy.join(" | ")));
        shoot(QStringLiteral("next-lesson.png"));
    }
};

QTEST_MAIN(TestNextLesson)
#include "test_nextlesson.moc"
