// A mode page takes the running lesson from whatever shows it (ClassModeHost), not from the
// classroom window: a stand-in host is enough, and an entry without one keeps the lesson it has.

#include "live/rtcengine.h"
#include "mgr/zostrovamgr.h"
#include "support/memberlistbuilder.h"
#include "support/signedinstudent.h"
#include "support/testlesson.h"
#include "utility/userlist.h"
#include "widget/classmodehost.h"
#include "widget/fullmodelwidget.h"

#include <QtTest>

namespace {
const QString kOwnUid = QStringLiteral("10001");
const QString kTeacherUid = QStringLiteral("20001");

class StandInHost : public ClassModeHost
{
public:
    explicit StandInHost(LessonPtr lesson)
        : m_lesson(std::move(lesson))
    {
    }
    const LessonPtr& lesson() const override { return m_lesson; }

private:
    LessonPtr m_lesson;
};
} // namespace

class TestModePageHost : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        SignedInStudent::signIn(kOwnUid, QStringLiteral("9001"));
        ZoStrovaMgr::instance()->setEngine(RtcEngine::instance());
        MemberListBuilder()
            .classId(QStringLiteral("9001"))
            .teacher(kTeacherUid)
            .student(kOwnUid)
            .own()
            .fill();
    }

    void cleanupTestCase() { ZoStrovaMgr::instance()->setEngine(nullptr); }

    void thePageTakesTheLessonOfItsHost()
    {
        UserList otherMembers; // outlives the page, which keeps the lesson over it
        FullModelWidget page;
        QVERIFY(page.classId().isEmpty());
        StandInHost first(testLesson(QStringLiteral("9001"), kOwnUid, false));
        page.enterMode(&first, nullptr);
        QCOMPARE(page.classId(), QStringLiteral("9001"));
        page.leave();

        // Entered without a host (shown alone): the lesson stays.
        page.enterMode(nullptr, nullptr);
        QCOMPARE(page.classId(), QStringLiteral("9001"));
        page.leave();

        // A host with another lesson (over a member list of its own): the page follows it.
        StandInHost second(testLesson(QStringLiteral("9002"), kOwnUid, false, &otherMembers));
        page.enterMode(&second, nullptr);
        QCOMPARE(page.classId(), QStringLiteral("9002"));
        page.destoryMode();
    }
};

QTEST_MAIN(TestModePageHost)
#include "test_modepagehost.moc"
