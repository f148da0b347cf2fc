/*
 * Runs a teacher's whiteboard in this process and a student's in a child process, and checks that
 * a countdown started by the teacher appears, ticks and vanishes on the student's side. The
 * fixture first sets up the broker accounts, the login, the member list and the transports, then
 * the teacher's board and last the student's. The cases share that one pair of boards and run in
 * declaration order, so the state one case leaves is what the next one meets. Sent messages are
 * read back from captured log lines, while the student's bar is known only through queries the
 * child answers.
 */
#include "biz/im/mqtt/mqttimsdk.h"
#include "mgr/singleton.h"
#include "mgr/teachercurrentuser.h"
#include "session/lessoncontext.h"
#include "support/boarddriver.h"
#include "support/impeer.h"
#include "support/lessontransports.h"
#include "support/messagecapture.h"
#include "support/prompttexts.h"
#include "support/signedinstudent.h"
#include "support/testpdf.h"
#include "utility/userlist.h"
#include "widget/teacher/widgetwhiteboardteacher.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
const QString kClassId = QStringLiteral("7301");
const QString kSelf = QStringLiteral("2002"); // this process's board, the teacher
const QString kStudent = QStringLiteral("1001");
// Milliseconds allowed for entering the transports, for the student's first page and for polling
// its countdown. The wait for one answer inside a poll has its own limit of 5000.
constexpr int kWaitMs = 15000;

// The teacher must stay first, because initTestCase sets both the teacher index and the current
// user index to 0. The same array fills this process's UserList and goes to the child, so both
// sides hold the same members.
QJsonArray membersJson()
{
    return QJsonArray {
        QJsonObject {{"uid", kSelf}, {"type", 2}}, QJsonObject {{"uid", kStudent}, {"type", 1}}};
}

// The countdown messages (411, 412) this process handed to the message layer since `logs` began.
QVector<int> sentCountdownTypes(const MessageCapture& logs)
{
    QVector<int> types;
    for (const QString& line : logs.messages()) {
        const int at = line.indexOf(QStringLiteral("msg:{"));
        if (!line.contains(QStringLiteral("send IM msg")) || at < 0)
            continue;
        // Skipping 4 characters drops "msg:" and keeps the brace, so the rest of the line is
        // parsed as JSON. Text that does not parse, or a type that is no number, gives 0 and is
        // passed over below.
        const int type
            = QJsonDocument::fromJson(line.mid(at + 4).trimmed().toUtf8()).object().value("type").toInt();
        // Repeats and order are kept, which lets a case tell two starts {411, 411} from a start
        // and a stop {411, 412}.
        if (type == 411 || type == 412)
            types.append(type);
    }
    return types;
}

// The countdown as the student's board shows it.
struct StudentBar
{
    bool shown = false;
    int value = -1;
    int maximum = -1;
    QString text;
    bool ticking = false;
};
} // namespace

// The teacher's countdown (this process, the teacher build) and a student's board in a child
// process (the boardpeer helper, the student build), joined through a real broker.
class TestWhiteboardCountdownTeacher : public QObject
{
    Q_OBJECT
private:
    // Declared before the board and the peer, so it is destroyed after them and its broker
    // outlasts both.
    SignedInStudent m_lesson;
    QTemporaryDir m_dir;
    LessonPtr m_boardLesson;
    std::unique_ptr<WidgetWhiteBoardTeacher> m_board;
    ImPeer m_student {QStringLiteral("boardpeer")};
    // Raised before each query and echoed in the answer, so a late answer to an earlier query is
    // not taken for the current one.
    int m_queryId = 0;

    // The three controls are looked up by object name on each call, so they can be used only while
    // m_board exists, and renaming one in the board makes its lookup return null.
    QComboBox* choice() const { return m_board->findChild<QComboBox*>(QStringLiteral("timeSelectBox")); }
    QProgressBar* bar() const { return m_board->findChild<QProgressBar*>(QStringLiteral("progressBar")); }
    QPushButton* button() const
    {
        return m_board->findChild<QPushButton*>(QStringLiteral("countDownButton"));
    }

    // The student's countdown once `holds` says it is as expected (or the last seen at the time-out).
    StudentBar studentBar(const std::function<bool(const StudentBar&)>& holds)
    {
        // The deadline is tested only after a full pass, so there is at least one query, and a
        // last pass that waits its whole 5 s can end about 20 s after the start.
        QDeadlineTimer deadline(kWaitMs);
        StudentBar seen;
        do {
            const int id = ++m_queryId;
            m_student.send(ImPeer::command(QStringLiteral("countdown"), {{"id", id}}));
            const QJsonArray args
                = m_student
                      .waitFor(QStringLiteral("countdown"), 5000,
                          [id](const ImPeer::Event& e) { return e.args.at(0).toInt() == id; })
                      .args;
            // Position 0 holds the echoed id, so the bar's state starts at position 1.
            seen.shown = args.at(1).toBool();
            seen.value = args.at(2).toInt();
            seen.maximum = args.at(3).toInt();
            seen.text = args.at(4).toString();
            seen.ticking = args.at(5).toBool();
            if (holds(seen))
                break;
            // qWait runs the event loop, so this process's own timers and connections go on
            // working between two queries.
            QTest::qWait(50);
        } while (!deadline.hasExpired());
        return seen;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The teacher is known to the broker under two user names, the plain id and the one
        // MqttImSdk derives from it. Both are added before the lesson starts.
        m_lesson.broker().addUser(kSelf, QStringLiteral("key"));
        m_lesson.broker().addUser(MqttImSdk::userNameFor(kSelf), QStringLiteral("session"));
        ImPeer::admit(m_lesson.broker(), kStudent);
        QString error;
        QVERIFY2(m_lesson.start(kSelf, kClassId, &error), qPrintable(error));
        TeacherLoginDataEntity login;
        login.id = kSelf;
        Singleton<TeacherCurrentUser>::instance()->setLoginData(login);
        UserList* members = UserList::instance();
        for (const QJsonValue& value : membersJson()) {
            UserInfo info;
            info.uid = value.toObject().value("uid").toString();
            info.userType = value.toObject().value("type").toInt();
            members->addUserInfo(info);
        }
        members->setTeacherIdx(0);
        members->setCurUserIdx(0);

        LessonTransports transports(kClassId, kSelf);
        QVERIFY2(transports.enter(LessonTransports::Both, kWaitMs), qPrintable(transports.error()));

        m_board = std::make_unique<WidgetWhiteBoardTeacher>();
        m_board->resize(800, 600);
        m_board->show();
        // The window has to be on screen because a later case works the button with simulated
        // mouse clicks.
        QVERIFY(QTest::qWaitForWindowExposed(m_board.get()));
        m_boardLesson = BoardDriver::enterLesson(m_board.get(), members, kClassId);

        const QString pdf = m_dir.filePath(QStringLiteral("lesson.pdf"));
        QVERIFY(TestPdf::write(pdf, 2));
        QVERIFY2(m_student.start(), qPrintable(m_student.errors().right(2000)));
        // The child gets its user and members first, then enters the lesson, then opens its board.
        // The PDF is passed by path, and the page event shows that the board is ready for queries.
        m_student.send(ImPeer::command(
            QStringLiteral("user"), {{"uid", kStudent}, {"classId", kClassId}, {"members", membersJson()}}));
        QVERIFY(m_student.enterLesson(kStudent, kClassId));
        m_student.send(
            ImPeer::command(QStringLiteral("board"), {{"pdf", pdf}, {"width", 800}, {"height", 600}}));
        QVERIFY(!m_student.waitFor(QStringLiteral("board.page"), kWaitMs).name.isEmpty());
        // A condition that is always true makes this a single query, giving the student's state
        // before any countdown.
        const StudentBar idle = studentBar([](const StudentBar&) { return true; });
        QVERIFY(!idle.shown && !idle.ticking);
    }

    void cleanupTestCase()
    {
        // The child goes first, then the teacher's board, then the SDK singleton, all while the
        // broker in m_lesson still exists.
        m_student.stop();
        m_board.reset();
        Singleton<MqttImSdk>::instance()->destory();
    }

    void choicesGiveTheirSeconds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds");
        QTest::newRow("60S") << "60S" << 60;
        QTest::newRow("8S") << "8S" << 8;
        // A choice without digits gives 0 seconds instead of failing.
        QTest::newRow("only the unit") << "S" << 0;
        QTest::newRow("no number") << "xS" << 0;
    }

    void choicesGiveTheirSeconds()
    {
        QFETCH(QString, text);
        QFETCH(int, seconds);
        QCOMPARE(WidgetWhiteBoard::secondsFromChoice(text), seconds);
    }

    void teacherBoardOffersTheCountdown()
    {
        // isHidden tells whether the control itself was hidden, whatever the state of its parents.
        QVERIFY(!button()->isHidden() && !choice()->isHidden() && !bar()->isHidden());
        QStringList items;
        for (int i = 0; i < choice()->count(); ++i)
            items.append(choice()->itemText(i));
        QCOMPARE(items, QStringList({"60S", "30S", "11S", "10S", "8S", "6S"}));
        QVERIFY(!bar()->isTextVisible());
        // 100 is the value before any countdown. The later cases leave 8 and 6 in the bar, so this
        // one has to run before them.
        QCOMPARE(bar()->value(), 100);
    }

    // The teacher starts 8 seconds: the student's board shows them and counts down on its own; the
    // teacher's stop hides the student's bar at once.
    void countdownRunsOnTheStudentsBoardAndTheStopHidesIt()
    {
        choice()->setCurrentText(QStringLiteral("8S"));
        MessageCapture logs;
        QTest::mouseClick(button(), Qt::LeftButton);
        QVERIFY(m_board->isCountDownRunning() && m_board->isCountDownTicking());
        QCOMPARE(bar()->maximum(), 8);
        // The bar starts full and runs down, so its value equals its maximum until the first tick.
        QCOMPARE(bar()->value(), 8);
        QVERIFY(button()->styleSheet().contains(QLatin1String("countStop.png")));
        QCOMPARE(sentCountdownTypes(logs), QVector<int> {411});
        QVERIFY(TestSupport::promptTexts(*m_board).contains(QStringLiteral("Countdown started: 8 s")));

        StudentBar seen
            = studentBar([](const StudentBar& b) { return b.shown && b.maximum == 8 && b.ticking; });
        QVERIFY2(seen.shown && seen.maximum == 8 && seen.ticking, qPrintable(seen.text));
        // 7 or less means the student's board has ticked by itself, since the single 411 is all
        // that was sent. The value must also be above 0, so the stop below meets a running
        // countdown.
        seen = studentBar([](const StudentBar& b) { return b.value <= 7; });
        QVERIFY2(seen.shown && seen.value <= 7 && seen.value > 0, qPrintable(seen.text));
        QCOMPARE(seen.text, QStringLiteral("%1s").arg(seen.value));

        QTest::mouseClick(button(), Qt::LeftButton);
        QVERIFY(!m_board->isCountDownRunning() && !m_board->isCountDownTicking());
        QVERIFY(button()->styleSheet().contains(QLatin1String("countStart.png")));
        QCOMPARE(bar()->value(), 8);
        // The capture goes on collecting from before the first click, so the start is still in the
        // list.
        QCOMPARE(sentCountdownTypes(logs), QVector<int>({411, 412}));
        seen = studentBar([](const StudentBar& b) { return !b.shown && !b.ticking; });
        QVERIFY(!seen.shown && !seen.ticking);
    }

    // The teacher's own countdown ends by its own timer without a message and is ready again; a
    // student leaving stops it silently.
    void teacherCountdownEndsAndResetsFromTheChoice()
    {
        choice()->setCurrentText(QStringLiteral("6S"));
        MessageCapture logs;
        m_board->on_countDownButton_clicked();
        // Six direct calls use up the 6 seconds without waiting for the board's timer.
        for (int tick = 0; tick < 6; ++tick)
            m_board->slot_countDownTick();
        QVERIFY(!m_board->isCountDownRunning() && !m_board->isCountDownTicking());
        QCOMPARE(bar()->maximum(), 6);
        QCOMPARE(bar()->value(), 6);
        QVERIFY(!bar()->isHidden());
        QVERIFY(TestSupport::promptTexts(*m_board).contains(QStringLiteral("Time is up!")));

        m_board->on_countDownButton_clicked();
        m_board->slot_countDownTick();
        m_board->slot_StudentLeaveCountDownStop();
        QVERIFY(!m_board->isCountDownRunning() && !m_board->isCountDownTicking());
        // The one tick had taken the bar below 6, so 6 shows that the stop refilled it from the
        // choice.
        QCOMPARE(bar()->value(), 6);
        // Two starts and no 412: neither the countdown running out nor the student leaving sends a
        // stop.
        QCOMPARE(sentCountdownTypes(logs), QVector<int>({411, 411}));
        // The student's board, told nothing of the stop, ends on its own timer and hides its bar.
        const StudentBar seen = studentBar([](const StudentBar& b) { return !b.ticking && !b.shown; });
        QVERIFY(!seen.ticking && !seen.shown);
    }
};

QTEST_MAIN(TestWhiteboardCountdownTeacher)
#include "test_whiteboardcountdown_teacher.moc"
