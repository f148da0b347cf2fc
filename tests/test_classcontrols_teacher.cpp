/*
 * Drives ClassControls and PraiseController through the signals and buttons of student tiles, then
 * checks the result on three sides: the local UserList, the widgets, and the events a peer process
 * reports back. One fixture, built in initTestCase, serves the whole run, so the member list, the
 * tiles and the peer's event log carry over from test to test. The tests therefore set their own
 * starting flags or compare against values and counts read beforehand. Local effects are checked
 * right after the call, while effects that cross the broker are waited for.
 */
#include "biz/im/mqtt/mqttimsdk.h"
#include "mgr/singleton.h"
#include "mgr/teachercurrentuser.h"
#include "support/impeer.h"
#include "support/lessontransports.h"
#include "support/memberlistbuilder.h"
#include "support/signedinstudent.h"
#include "support/testlesson.h"
#include "utility/userlist.h"
#include "widget/classcontrols.h"
#include "widget/praisecontroller.h"
#include "widget/widgetbigvideo.h"
#include "widget/widgetvideoitemlist.h"
#include "widget/widgetvideoitems.h"
#include "widget/widgetvideotoolstudentrole.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {
const QString kClassId = QStringLiteral("7402");
const QString kSelf = QStringLiteral("2002"); // the teacher
const QString kStudent = QStringLiteral("1001"); // in another process
const QString kOther = QStringLiteral("1003");
constexpr int kWait = 15000;

UserInfo member(const QString& uid, int userType)
{
    UserInfo info;
    info.uid = uid;
    info.userType = userType;
    info.nickname = QStringLiteral("member ") + uid;
    return info;
}

// The lookup's result is not checked, so callers pass only ids that initTestCase put in the list.
UserInfo memberOf(const QString& uid)
{
    UserInfo info;
    UserList::instance()->getUserInfoByUid(uid, info);
    return info;
}

// Starts from the stored record so that other fields, such as likeNum, are handed back as they
// were read. The flags are replaced as a whole, not merged with the old bits.
void setControlFlags(const QString& uid, int flags)
{
    UserInfo info = memberOf(uid);
    info.disabledFunctions = flags;
    UserList::instance()->setUserInfoByUid(info);
}

enum class Control
{
    Audio,
    Draw,
};
} // namespace

// QTest::addColumn and QFETCH need the enum as a metatype. The macro specialises a Qt template, so
// it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Control)

// The teacher's page (this process) and a student in another process, joined by a real broker: the
// permission orders the student receives and the control flags the teacher keeps; the students'
// microphone buttons under select someone and a course video; praise given twice in quick
// succession.
class TestClassControlsTeacher : public QObject
{
    Q_OBJECT
private:
    SignedInStudent m_lesson;
    ImPeer m_student;
    std::unique_ptr<QWidget> m_room;
    WidgetVideoItemList m_tiles;
    // Owned by m_room as its Qt parent; the pointer is not valid once cleanupTestCase has reset
    // the room.
    WidgetBigVideo* m_bigVideo = nullptr;
    std::unique_ptr<ClassControls> m_controls;
    std::unique_ptr<PraiseController> m_praise;
    // Filled by the trophy presenter set in initTestCase, one entry for each trophy actually
    // presented.
    QVector<WidgetVideoItem*> m_trophyTargets;

    // The cast gives null for a tile of another class, and callers dereference the result, so pass
    // student ids only.
    WidgetVideoItemS* tile(const QString& uid) const
    {
        return qobject_cast<WidgetVideoItemS*>(m_tiles.getWidgetByUid(uid));
    }
    static QPushButton* microphone(WidgetVideoItemS* tile) { return tile->studentTool()->audioButton(); }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<UserInfo>();
        // The teacher is registered under two names, the SDK's user name and the plain uid, before
        // m_lesson.start signs in.
        m_lesson.broker().addUser(MqttImSdk::userNameFor(kSelf), QStringLiteral("session"));
        m_lesson.broker().addUser(kSelf, QStringLiteral("key"));
        ImPeer::admit(m_lesson.broker(), kStudent);
        QString error;
        QVERIFY2(m_lesson.start(kSelf, kClassId, &error), qPrintable(error));
        TeacherLoginDataEntity login;
        login.id = kSelf;
        Singleton<TeacherCurrentUser>::instance()->setLoginData(login);
        UserList* members = MemberListBuilder()
                                .member(member(kSelf, 2))
                                .own()
                                .member(member(kStudent, 1))
                                .member(member(kOther, 1))
                                .fill();

        // The teacher's orders reach the student verified by signalling.
        LessonTransports transports(kClassId, kSelf);
        // The teacher is in the lesson before the student's process starts. A failure here ends
        // initTestCase, and Qt Test then runs none of the tests.
        QVERIFY2(transports.enter(LessonTransports::Both, kWait), qPrintable(transports.error()));
        QVERIFY2(m_student.start(), qPrintable(m_student.errors().right(2000)));
        m_student.send(ImPeer::command(QStringLiteral("user"), {{"uid", kStudent}, {"classId", kClassId}}));
        QVERIFY(m_student.enterLesson(kStudent, kClassId));

        m_room = std::make_unique<QWidget>();
        m_room->resize(1000, 650);
        auto* column = new QVBoxLayout(m_room.get());
        m_tiles.init(*members, m_room.get());
        for (int i = 0; i < m_tiles.count(); ++i) {
            // switchBigVideo selects only students in the channel, so without this the selection
            // test would have nothing to select.
            m_tiles.getWidgetByIdx(i)->setIsInChannel(true);
            column->addWidget(m_tiles.getWidgetByIdx(i));
        }
        m_bigVideo = new WidgetBigVideo(m_room.get());
        // An explicitly hidden child stays hidden when its parent is shown, so the big video does
        // not appear with the room.
        m_bigVideo->hide();
        m_room->show();

        m_controls = std::make_unique<ClassControls>(&m_tiles);
        m_controls->setLesson(testLesson(kClassId, kSelf, true));
        m_controls->setBigVideo(m_bigVideo);
        m_praise = std::make_unique<PraiseController>(&m_tiles, m_room.get());
        // Reads the lesson back from m_controls, so setLesson must have been called there first;
        // both controllers then work on the same lesson.
        m_praise->setLesson(m_controls->lesson());
        // Records the target and still shows the real overlay, so that isTrophyShowing goes
        // through its usual course.
        m_praise->setTrophyPresenter([this](QWidget* room, WidgetVideoItem* target) {
            m_trophyTargets.append(target);
            PraiseController::showOverlay(room, target);
        });
        // As the class page wires a student's tile.
        for (const QString& uid : {kStudent, kOther}) {
            connect(tile(uid), &WidgetVideoItemS::signal_setEnableAudio, m_controls.get(),
                &ClassControls::setEnableAudio);
            connect(tile(uid), &WidgetVideoItemS::signal_setEnableDraw, m_controls.get(),
                &ClassControls::setEnableDraw);
            connect(tile(uid), &WidgetVideoItemS::signal_clickePraise, m_praise.get(),
                &PraiseController::slot_clickePraise);
        }
    }

    // The controllers were given pointers to the tiles and the room, so they go before the room,
    // which deletes its child widgets. The messaging SDK is shut down last.
    void cleanupTestCase()
    {
        m_student.stop();
        m_praise.reset();
        m_controls.reset();
        m_room.reset();
        Singleton<MqttImSdk>::instance()->destory();
    }

    // Each permission the teacher takes away sets its bit of the member's control flags, each it
    // gives back clears it; the student receives the order.
    void controlFlagsFollowThePermissions_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<Control>("control");
        QTest::addColumn<bool>("enable");
        QTest::addColumn<int>("after");
        QTest::newRow("audio taken") << 0 << Control::Audio << false << 8;
        QTest::newRow("drawing taken as well") << 8 << Control::Draw << false << 9;
        QTest::newRow("audio given back") << 9 << Control::Audio << true << 1;
        QTest::newRow("drawing given back") << 1 << Control::Draw << true << 0;
        // Repeating an order must change nothing: giving back audio at 0 stays 0, and taking
        // drawing at 1 stays 1 rather than adding up to 2.
        QTest::newRow("audio given back, never taken") << 0 << Control::Audio << true << 0;
        QTest::newRow("drawing taken twice") << 1 << Control::Draw << false << 1;
        QTest::newRow("audio taken, drawing kept away") << 1 << Control::Audio << false << 9;
    }

    void controlFlagsFollowThePermissions()
    {
        QFETCH(int, before);
        QFETCH(Control, control);
        QFETCH(bool, enable);
        QFETCH(int, after);
        // The same number is the bit in the flags and the type sent in the order. With 9 = 8 | 1,
        // giving audio back clears 8 and leaves 1.
        const int type = control == Control::Audio ? 8 : 1;
        QCOMPARE(ClassControls::controlFlagsAfter(before, type, enable), after);

        setControlFlags(kStudent, before);
        // The peer keeps the orders of earlier rows, so a new one is recognised by the count
        // growing past this value.
        const int received = m_student.events(QStringLiteral("msg.functionControl")).size();
        WidgetVideoItemS* studentTile = tile(kStudent);
        if (control == Control::Audio)
            emit studentTile->signal_setEnableAudio(kStudent, enable);
        else
            emit studentTile->signal_setEnableDraw(kStudent, enable);
        // No wait is needed: the signal is connected directly within one thread, so the slot has
        // finished when emit returns.
        QCOMPARE(memberOf(kStudent).disabledFunctions, after);
        // Relies on this test running before aCourseVideoCancelsTheSelection, which gives kOther
        // flags of its own.
        QCOMPARE(memberOf(kOther).disabledFunctions, 0);

        const ImPeer::Event order
            = m_student.waitFor(QStringLiteral("msg.functionControl"), kWait, [&](const ImPeer::Event&) {
                  return m_student.events(QStringLiteral("msg.functionControl")).size() > received;
              });
        // An event without a name means that no new order came within kWait.
        QVERIFY(!order.name.isEmpty());
        const QJsonArray args = m_student.events(QStringLiteral("msg.functionControl")).last().args;
        QCOMPARE(args.at(0).toString(), kSelf); // sender
        QCOMPARE(args.at(1).toString(), kStudent); // the member named
        QCOMPARE(args.at(2).toInt(), type);
        QCOMPARE(args.at(3).toInt(), enable ? 1 : 0);
    }

    // Selecting a student closes the others' microphones; a course video then cancels the selection,
    // unchecks every microphone button, clears the members' audio bits and disables every button
    // until the video stops.
    void aCourseVideoCancelsTheSelection()
    {
        setControlFlags(kStudent, 0);
        // The drawing bit is set along with audio to show later that the video clears only audio.
        setControlFlags(kOther, 8 | 1);
        m_controls->switchBigVideo(tile(kStudent));
        QVERIFY(m_controls->isInSelectSomeone());
        QCOMPARE(m_controls->lastClickedTile(), tile(kStudent));
        // Both buttons are disabled during a selection; the check mark tells them apart, off for
        // the selected student and on for the other.
        QVERIFY(microphone(tile(kStudent))->isEnabled() == false && !microphone(tile(kStudent))->isChecked());
        QVERIFY(!microphone(tile(kOther))->isEnabled() && microphone(tile(kOther))->isChecked());

        m_controls->playingVideo(true);
        QVERIFY(m_controls->isVideoPlaying());
        QVERIFY(!m_controls->isInSelectSomeone());
        QVERIFY(!m_controls->lastClickedTile());
        QCOMPARE(m_bigVideo->state(), 0);
        for (const QString& uid : {kStudent, kOther}) {
            QVERIFY2(!microphone(tile(uid))->isEnabled(), qPrintable(uid));
            QVERIFY2(!microphone(tile(uid))->isChecked(), qPrintable(uid));
        }
        // 9 without the audio bit 8 leaves 1, so the ban on drawing outlasts the video.
        QCOMPARE(memberOf(kOther).disabledFunctions, 1);

        m_controls->playingVideo(false);
        QVERIFY(!m_controls->isVideoPlaying());
        for (const QString& uid : {kStudent, kOther})
            QVERIFY2(microphone(tile(uid))->isEnabled(), qPrintable(uid));
    }

    // Nothing is selected on a teacher's tile or on a student who is not in the channel.
    void onlyAStudentInTheChannelIsSelected()
    {
        m_controls->switchBigVideo(m_tiles.getTeacherWidget());
        QVERIFY(!m_controls->isInSelectSomeone());
        tile(kOther)->setIsInChannel(false);
        m_controls->switchBigVideo(tile(kOther));
        // Put back before the check, because a failing QVERIFY returns at once and would leave the
        // tile out of the channel for the next test.
        tile(kOther)->setIsInChannel(true);
        QVERIFY(!m_controls->isInSelectSomeone());
        QVERIFY(microphone(tile(kStudent))->isEnabled());
    }

    // Two clicks of a student's praise button in quick succession: the student hears of both, the
    // count rises by two, one trophy flies to the student's tile.
    void twoQuickPraisesCountTwoAndShowOneTrophy()
    {
        m_trophyTargets.clear();
        const int before = memberOf(kStudent).likeNum;
        auto* praiseButton = tile(kStudent)->findChild<QPushButton*>(QStringLiteral("btnPraise"));
        QVERIFY(praiseButton);
        // click() runs its slots before returning, so the second praise arrives with no event loop
        // turn in between, while the first trophy is still showing.
        praiseButton->click();
        praiseButton->click();
        QCOMPARE(memberOf(kStudent).likeNum, before + 2);
        QCOMPARE(tile(kStudent)->findChild<QLabel*>(QStringLiteral("labelPraiseNum"))->text(),
            QStringLiteral("x%1").arg(before + 2));
        QVERIFY(m_praise->isTrophyShowing());
        // The waiting macro runs the event loop, which lets the trophy finish; the targets are
        // compared only after that.
        QTRY_VERIFY_WITH_TIMEOUT(!m_praise->isTrophyShowing(), kWait);
        QCOMPARE(m_trophyTargets, QVector<WidgetVideoItem*> {tile(kStudent)});

        // An absolute count works because no other test here gives praise.
        QTRY_COMPARE_WITH_TIMEOUT(m_student.events(QStringLiteral("msg.encourage")).size(), 2, kWait);
        for (const ImPeer::Event& event : m_student.events(QStringLiteral("msg.encourage"))) {
            QCOMPARE(event.args.at(0).toString(), kSelf);
            QCOMPARE(event.args.at(1).toString(), kStudent);
            QCOMPARE(event.args.at(2).toString(), kClassId);
        }
    }
};

// Runs the private slots in the order they are declared, which the tests' shared state depends on.
QTEST_MAIN(TestClassControlsTeacher)
#include "test_classcontrols_teacher.moc"
