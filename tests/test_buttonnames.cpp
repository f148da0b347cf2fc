// Every button the lobby and the classroom show has a name a screen reader can say (its tool tip's
// text where it has one), in all three modes of the classroom. Built in both roles
// (test_buttonnames, test_buttonnames_teacher): each checks its own program's lobby and classroom.

#include "live/rtcengine.h"
#include "mgr/languageinternationalization.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "mgr/teachercurrentuser.h"
#include "mgr/zodevicemgr.h"
#include "mgr/zostrovamgr.h"
#include "role/buildrole.h"
#include "standin-server/standinapi.h"
#include "support/buttonnames.h"
#include "support/classroomfixture.h"
#include "support/loopbackchannel.h"
#include "support/standinclient.h"
#include "support/testsupport.h"
#include "utility/userlist.h"
#include "utility/widget/accessiblenames.h"
#include "widget/student/coursemainwidget.h"
#include "widget/teacher/teachercoursemainwidget.h"
#include "widget/widgetclassmode.h"
#include "widget/widgetclassroom.h"

#include <QtTest>
#include <memory>

namespace {
// The same id goes to UserList::setClassId and into the lesson passed to startClass, so the member
// list and the room speak of one class.
const QString kClassId = QStringLiteral("9001");
const QString kTeacherUid = QStringLiteral("20001");
const QString kStudentUid = QStringLiteral("10001");
const QString kOtherUid = QStringLiteral("10002");
constexpr int kWaitMs = 10000;

// This process's member: the student 10001 in the student build, the teacher in the teacher build.
QString ownUid()
{
    return isStudentApp() ? kStudentUid : kTeacherUid;
}
} // namespace

class TestButtonNames : public QObject
{
    Q_OBJECT
private:
    // Held by pointer so that the server comes into being inside initTestCase, after the user
    // folders are reset, and not with the test object, which exists before the first slot runs.
    std::unique_ptr<StandInApi> m_api;
    std::shared_ptr<LoopbackChannel::Shared> m_channel = std::make_shared<LoopbackChannel::Shared>();

private slots:
    // The order matters: stored settings follow the folder reset, the client is pointed at the
    // server only once that has started, and both the signed-in user and the channel factory are
    // in place before the engine is initialised. A QVERIFY that fails here keeps all tests from
    // running.
    void initTestCase()
    {
        QVERIFY(TestSupport::resetUserFolders());
        qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
        ZoDeviceMgr::instance()->setDeviceConfig(QStringLiteral("hasDeviceChecked"), QStringLiteral("1"));
        m_api = std::make_unique<StandInApi>();
        QVERIFY(m_api->start());
        StandInClient::pointAt(m_api->origin());
        if (isStudentApp()) {
            StudentLoginDataEntity me;
            me.id = ownUid();
            me.nickname = StandInApi::demoStudent().nickname;
            Singleton<StudentCurrentUser>::instance()->setLoginData(me);
        } else {
            TeacherLoginDataEntity me;
            me.id = ownUid();
            me.nickname = StandInApi::demoTeacher().nickname;
            Singleton<TeacherCurrentUser>::instance()->setLoginData(me);
        }
        // Installed before init below, so the loopback channel is already the one on offer when
        // the engine comes up.
        RtcEngine::instance()->setChannelFactory(LoopbackChannel::factory(m_channel));
        ZoLiveInitParams params;
        params.userId = ownUid();
        ZoStrovaMgr::instance()->init(params);
        QVERIFY(ZoStrovaMgr::instance()->engine() && ZoStrovaMgr::instance()->engine()->isInitialized());
    }

    void everyButtonOfTheLobbyHasAName()
    {
        // The two lobbies have different classes, so the test holds whichever it builds as a
        // QWidget. The unique_ptr also destroys it when a failed check leaves the function early.
        std::unique_ptr<QWidget> lobby;
        if (isStudentApp())
            lobby = std::make_unique<CourseMainWidget>(nullptr);
        else
            lobby = std::make_unique<TeacherCourseMainWidget>(nullptr);
        lobby->resize(1024, 690);
        lobby->show();
        QVERIFY(QTest::qWaitForWindowExposed(lobby.get()));
        QTest::qWait(500); // the day's lessons arrive
        // A window without buttons would give an empty fault list too and pass unnoticed, so at
        // least one button has to be shown first.
        QVERIFY(ButtonNames::shownButtons(lobby.get()) > 0);
        const QStringList faults = ButtonNames::unnamed(lobby.get());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
        lobby->hide();
    }

    void everyButtonOfTheClassroomHasAName_data()
    {
        QTest::addColumn<int>("mode");
        // Modes travel as int because signalSwitchMode takes one and getModeType is compared with
        // one.
        QTest::newRow("class mode") << int(WidgetClassMode::ClassMode);
        QTest::newRow("prize mode") << int(WidgetClassMode::PrizeMode);
        QTest::newRow("full mode") << int(WidgetClassMode::FullMode);
    }

    void everyButtonOfTheClassroomHasAName()
    {
        QFETCH(int, mode);
        // Each mode gets a room of its own, so a row begins with nothing left over from the mode
        // before it.
        auto room = std::make_unique<WidgetClassRoom>(ClassroomServices::defaults(), nullptr);
        room->setAttribute(Qt::WA_DeleteOnClose, false); // the test owns it
        UserList::instance()->setClassId(kClassId);
        room->resize(1366, 768);
        room->show();
        QVERIFY(QTest::qWaitForWindowExposed(room.get()));
        room->startClass(
            ClassroomFixture::lesson(kClassId, kTeacherUid, {kStudentUid, kOtherUid}, -300), false);
        // The switch is asked for through the shared signal queue and not on the room, so the test
        // then polls until the room reports the mode. The pointer is tested first in each poll, as
        // there may be no current mode yet.
        Singleton<SignalQueueMgr>::instance()->signalSwitchMode(mode);
        QTRY_VERIFY_WITH_TIMEOUT(room->currentMode() && room->currentMode()->getModeType() == mode, kWaitMs);
        QTest::qWait(300);
        QVERIFY(ButtonNames::shownButtons(room.get()) > 0);
        const QStringList faults = ButtonNames::unnamed(room.get());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
        room->hide();
    }

    // The names given to buttons without text come in the interface's language (runs last: the
    // Chinese interface stays). The names do not depend on the role: the student build checks them.
    void givenNamesAreTranslated()
    {
        if (!isStudentApp())
            QSKIP("the student build checks the translated names");
        LanguageInternationalization::instance()->init();
        // Checked apart from the names: with no translator installed each name below would fail,
        // and the cause would be hidden.
        QVERIFY(LanguageInternationalization::instance()->installedTranslator());
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        for (const char* name : {"pushButtonMin", "pushButtonMax", "closePushButton", "pushButtonNorvale",
                 "btnMsg", "btnBefore", "btnAfter", "slideDot0", "btnZoomIn", "btnZoomOut", "btnZoomReset",
                 "btnPrePage", "btnNextPage", "btnPen", "btnErase", "btnColor", "btnUndo", "btnAudio",
                 "btnCamera", "btnPic", "btnTranslate", "btnMenu", "btnSp"}) {
            const QString text = AccessibleNames::nameFor(QLatin1String(name));
            // An empty name holds no Latin letter and would pass the second condition alone, hence
            // the first. One letter from A to Z anywhere in a name counts as untranslated.
            QVERIFY2(!text.isEmpty() && !latin.match(text).hasMatch(),
                qPrintable(QLatin1String(name) + ": " + text));
        }
    }
};

QTEST_MAIN(TestButtonNames)
#include "test_buttonnames.moc"
