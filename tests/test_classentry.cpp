#include "live/kxany.h"
#include "live/zoliveutils.h"
#include "mgr/actionlog.h"
#include "mgr/appcontext.h"
#include "mgr/message/immsgtype.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "standin-server/standinapi.h"
#include "support/classroomfixture.h"
#include "support/messagecapture.h"
#include "support/signedinstudent.h"
#include "support/standinclient.h"
#include "widget/classentrycontroller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {
const QString kClassInfo = QStringLiteral("/PcClass/classInfo");
const QString kClassIo = QStringLiteral("/PcClass/classIo");

// The stand-in's lessons are seeded around noon of today: 9001 began at 11:55, 9002 begins at
// 12:40, 9010 in two days. The classroom windows live at 12:45 on the server's clock, so neither
// lesson of today asks with a start reminder.
const QDateTime kSeed(QDate::currentDate(), QTime(12, 0));
const qint64 kRoomNowMs = kSeed.addSecs(45 * 60).toMSecsSinceEpoch();

// The lobby's side of an entry: classroom windows with recording parts, and every question,
// notice and cover change written down.
class EntryHost : public ClassEntryHost
{
public:
    ClassroomRecord record;
    QStringList calls;
    QVector<int> failureCodes;
    bool answerSwitch = true;
    QVector<QPointer<WidgetClassRoom>> rooms;

    WidgetClassRoom* createClassRoom() override
    {
        ClassroomServices services = ClassroomFixture::services(&record);
        services.clock = [] { return kRoomNowMs; };
        auto* room = new WidgetClassRoom(std::move(services), nullptr);
        rooms << room;
        calls << QStringLiteral("create");
        return room;
    }
    bool askSwitchClass(const QString&, const QString& classId) override
    {
        calls << QStringLiteral("ask ") + classId;
        return answerSwitch;
    }
    void showNotToday() override { calls << QStringLiteral("notToday"); }
    void showEntryFailure(const BaseEntity& result) override
    {
        calls << QStringLiteral("failure");
        failureCodes << result.errorCode;
    }
    void showLoadingCover() override { calls << QStringLiteral("cover"); }
    void closeLoadingCover() override { calls << QStringLiteral("uncover"); }
    void minimiseForLesson(bool hide) override
    {
        calls << (hide ? QStringLiteral("hide") : QStringLiteral("minimise"));
    }
    void showAfterLesson() override { calls << QStringLiteral("show"); }
};

// The io reports the stand-in received, as "<cid>:<io_type>:<is_change>".
QStringList classIoReports(const StandInApi& api)
{
    // Reports travel on parallel connections: their order of arrival is not theirs of sending.
    QStringList reports;
    for (const StandInApi::Call& call : api.callsTo(kClassIo)) {
        reports << QStringLiteral("%1:%2:%3")
                       .arg(call.request.formValue("cid"), call.request.formValue("io_type"),
                           call.request.formValue("is_change"));
    }
    reports.sort();
    return reports;
}

// The usage events the stand-in received, as "<key>=<value>".
QStringList loggedEvents(const StandInApi& api)
{
    QStringList events;
    for (const QJsonArray& batch : api.loggedEvents()) {
        for (const QJsonValue& event : batch)
            events << event.toObject().value("key").toString() + "="
                    + event.toObject().value("value").toString();
    }
    return events;
}
// The envelopes of the messages of type sent while logs ran (the message layer logs each one).
QVector<QJsonObject> sentEnvelopes(const MessageCapture& logs, int type)
{
    const QString marker = QStringLiteral("send IM msg, msgId:");
    QVector<QJsonObject> found;
    for (const QString& line : logs.messages()) {
        if (!line.startsWith(marker))
            continue;
        const int at = line.indexOf(QStringLiteral(", msg:"));
        const QJsonObject envelope = QJsonDocument::fromJson(line.mid(at + 6).trimmed().toUtf8()).object();
        if (envelope.value("type").toInt() == type)
            found << envelope;
    }
    return found;
}
} // namespace

// Entering a lesson from the lobby against the stand-in operator API, with real classroom windows
// (recording mode pages) and a recording lobby.
class TestClassEntry : public QObject
{
    Q_OBJECT
private:
    StandInApi m_api {kSeed};

    // Closes the running classroom and waits until the stand-in has its exit report, so that no
    // report of one case arrives in the next.
    void leave(ClassEntryController& entry)
    {
        const QString classId = entry.classRoom()->getClassId();
        const int before = classIoReports(m_api).count(classId + QStringLiteral(":1:0"));
        entry.classRoom()->close();
        QTRY_COMPARE_WITH_TIMEOUT(
            classIoReports(m_api).count(classId + QStringLiteral(":1:0")), before + 1, 5000);
    }

    // Enters 9001 and waits until its classroom runs.
    void enter(ClassEntryController& entry, EntryHost& host)
    {
        entry.joinClass(QStringLiteral("9001"));
        QTRY_VERIFY_WITH_TIMEOUT(entry.classRoom() && entry.classRoom()->isStarted(), 10000);
        QCOMPARE(host.calls, QStringList({"create", "cover", "uncover", "minimise"}));
        // The join report is in before anything else happens.
        QTRY_VERIFY_WITH_TIMEOUT(classIoReports(m_api).contains(QStringLiteral("9001:0:0")), 5000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(StandInClient::start(m_api, StandInApi::demoStudent()));
        SignedInStudent::signIn(StandInApi::demoStudent().id, QString());
    }

    void init()
    {
        m_api.clearCalls();
        m_api.clearFailures();
    }

    void clockLag_data()
    {
        QTest::addColumn<double>("client");
        QTest::addColumn<double>("delay");
        QTest::addColumn<double>("server");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("lag");
        QTest::newRow("even") << 1000.0 << 100.0 << 5000.0 << 1501LL << 3699LL;
        QTest::newRow("odd-truncates") << 1000.0 << 100.0 << 5000.0 << 1502LL << 3699LL;
        QTest::newRow("fractions-dropped") << 1000.9 << 100.9 << 5000.9 << 1501LL << 3699LL;
        QTest::newRow("server-behind") << 5000.0 << 0.0 << 1000.0 << 4001LL << -3500LL;
    }

    void clockLag()
    {
        QFETCH(double, client);
        QFETCH(double, delay);
        QFETCH(double, server);
        QFETCH(qint64, now);
        QFETCH(qint64, lag);
        ActionLogTimerInfo info;
        info.client_local_ts = client;
        info.server_delay = delay;
        info.server_local_ts = server;
        QCOMPARE(ClassEntryController::countDelayTimes(info, now), lag);
    }

    void dayCheck()
    {
        const QDateTime now(QDate(2026, 3, 10), QTime(0, 0, 5));
        QVERIFY(ClassEntryController::isToday(QString::number(now.toSecsSinceEpoch()), now));
        QVERIFY(
            ClassEntryController::isToday(QString::number(now.addSecs(23 * 3600).toSecsSinceEpoch()), now));
        QVERIFY(!ClassEntryController::isToday(QString::number(now.addSecs(-10).toSecsSinceEpoch()), now));
        QVERIFY(!ClassEntryController::isToday(QStringLiteral("not a time"), now));
    }

    void entersTodaysLessonAndReportsIt()
    {
        EntryHost host;
        ClassEntryController entry(&host);
        QSignalSpy opened(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_classroom_open);
        enter(entry, host);
        QCOMPARE(opened.count(), 1);
        QVERIFY(host.record.events.contains(QStringLiteral("ClassMode:start 9001")));
        QTRY_COMPARE_WITH_TIMEOUT(classIoReports(m_api), QStringList({"9001:0:0"}), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(loggedEvents(m_api).contains(QStringLiteral("class/join=9001")), 5000);
        // The stand-in's clock is this machine's: the lag is small, and the lesson context has it.
        QVERIFY(qAbs(Singleton<AppContext>::instance()->getTimeOffset()) < 5000);
        QCOMPARE(ActionLog::instance()->timeOffset(), Singleton<AppContext>::instance()->getTimeOffset());

        // The running lesson again only brings its window forward.
        entry.joinClass(QStringLiteral("9001"));
        QTest::qWait(200);
        QCOMPARE(m_api.callsTo(kClassInfo).size(), 1);
        QCOMPARE(host.rooms.size(), 1);

        // Another lesson, declined: the running one stays.
        host.answerSwitch = false;
        entry.joinClass(QStringLiteral("9002"));
        QCOMPARE(host.calls.last(), QStringLiteral("ask 9002"));
        QCOMPARE(entry.currentClassId(), QStringLiteral("9001"));
        QCOMPARE(m_api.callsTo(kClassInfo).size(), 1);

        // Closing reports the exit and brings the lobby back.
        QPointer<WidgetClassRoom> room = entry.classRoom();
        room->close();
        QVERIFY(!entry.classRoom());
        QCOMPARE(host.calls.last(), QStringLiteral("show"));
        QTRY_COMPARE_WITH_TIMEOUT(classIoReports(m_api), QStringList({"9001:0:0", "9001:1:0"}), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(loggedEvents(m_api).contains(QStringLiteral("class/exit=9001")), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(room.isNull(), 5000);
    }

    // A switch to another lesson closes the running one before the member list takes the next:
    // the exit message of the lesson left carries its id in the envelope as in the payload, so its
    // members take it, and its exit is reported under its own id.
    void switchLeavesTheRunningLessonUnderItsOwnId()
    {
        EntryHost host;
        ClassEntryController entry(&host);
        enter(entry, host);
        MessageCapture logs;
        host.calls.clear();
        entry.joinClass(QStringLiteral("9002"));
        QVERIFY2(host.calls.contains(QStringLiteral("ask 9002")), qPrintable(host.calls.join(" ")));
        QCOMPARE(entry.currentClassId(), QStringLiteral("9002"));
        const QVector<QJsonObject> exits = sentEnvelopes(logs, static_cast<int>(IMMsgType::ExitClass));
        QCOMPARE(exits.size(), 1);
        QCOMPARE(exits.first().value("classId").toString(), QStringLiteral("9001"));
        QCOMPARE(exits.first().value("data").toObject().value("classid").toString(), QStringLiteral("9001"));
        QTRY_VERIFY_WITH_TIMEOUT(entry.classRoom() && entry.classRoom()->isStarted(), 10000);
        QCOMPARE(entry.classRoom()->getClassId(), QStringLiteral("9002"));
        QCOMPARE(entry.classRoom()->lesson()->classId(), QStringLiteral("9002"));
        QTRY_COMPARE_WITH_TIMEOUT(
            classIoReports(m_api), QStringList({"9001:0:0", "9001:1:0", "9002:0:0"}), 5000);
        leave(entry);
    }

    void secondClickIgnoredWhileLoading()
    {
        EntryHost host;
        ClassEntryController entry(&host);
        m_api.setDelay(kClassInfo, 800);
        entry.joinClass(QStringLiteral("9001"));
        QTRY_VERIFY_WITH_TIMEOUT(entry.isLoading(), 5000);
        MessageCapture logs;
        entry.joinClass(QStringLiteral("9001"));
        QVERIFY(logs.contains(QStringLiteral("joinClass ignored")));
        QTRY_VERIFY_WITH_TIMEOUT(entry.classRoom() && entry.classRoom()->isStarted(), 10000);
        QCOMPARE(m_api.callsTo(kClassInfo).size(), 1);
        QCOMPARE(host.record.count(QStringLiteral("ClassMode:start 9001")), 1);
        leave(entry);
    }

    void runningRequestAbortedBeforeTheNext()
    {
        EntryHost host;
        ClassEntryController entry(&host);
        QSignalSpy opened(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_classroom_open);
        m_api.setDelay(kClassInfo, 600);
        entry.joinClass(QStringLiteral("9001"));
        QTRY_COMPARE_WITH_TIMEOUT(m_api.callsTo(kClassInfo).size(), 1, 5000);
        entry.getClassInfo(QStringLiteral("9001")); // as a cover's reload or a re-entry does
        QTRY_VERIFY_WITH_TIMEOUT(entry.classRoom() && entry.classRoom()->isStarted(), 10000);
        QTest::qWait(1000); // time for a second reply, had the first request not been aborted
        QCOMPARE(opened.count(), 1);
        QCOMPARE(host.record.count(QStringLiteral("ClassMode:start 9001")), 1);
        leave(entry);
        QCOMPARE(classIoReports(m_api), QStringList({"9001:0:0", "9001:1:0"}));
    }

    void notTodayStartsNothing()
    {
        EntryHost host;
        ClassEntryController entry(&host);
        entry.joinClass(QStringLiteral("9010")); // in two days
        QTRY_VERIFY_WITH_TIMEOUT(host.calls.contains(QStringLiteral("notToday")), 10000);
        QCOMPARE(host.calls, QStringList({"create", "cover", "uncover", "notToday"}));
        QVERIFY(entry.classRoom()); // held, not started
        QVERIFY(!entry.classRoom()->isStarted());
        QTest::qWait(200);
        QVERIFY(classIoReports(m_api).isEmpty());
        delete entry.classRoom();
    }

    void failedRequestLeavesTheWindowHeld_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("reported");
        QTest::newRow("refused-410") << int(StandInApi::Failure::Refuse) << 410 << 410;
        QTest::newRow("refused-other") << int(StandInApi::Failure::Refuse) << 20004 << 20004;
        QTest::newRow("not-json") << int(StandInApi::Failure::NotJson) << 0 << -1;
    }

    void failedRequestLeavesTheWindowHeld()
    {
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(int, reported);
        EntryHost host;
        ClassEntryController entry(&host);
        m_api.setFailure(kClassInfo, StandInApi::Failure(kind), code, QStringLiteral("Lesson closed"));
        entry.joinClass(QStringLiteral("9001"));
        QTRY_VERIFY_WITH_TIMEOUT(host.calls.contains(QStringLiteral("failure")), 10000);
        QCOMPARE(host.calls, QStringList({"create", "cover", "uncover", "failure"}));
        if (reported != -1)
            QCOMPARE(host.failureCodes.first(), reported);
        QVERIFY(!entry.isLoading());
        QVERIFY(entry.classRoom() && !entry.classRoom()->isStarted());
        // The next click uses the held window.
        m_api.clearFailures();
        entry.joinClass(QStringLiteral("9001"));
        QTRY_VERIFY_WITH_TIMEOUT(entry.classRoom()->isStarted(), 10000);
        QCOMPARE(host.rooms.size(), 1);
        leave(entry);
    }

    void continuousClassMovesOn()
    {
        EntryHost host;
        ClassEntryController entry(&host);
        enter(entry, host);
        ZoLiveUtils::instance()->dispatchEvent(QStringLiteral("zolive_switch_class"), KxAny(QString()));
        QCOMPARE(host.rooms.size(), 1); // an empty id does nothing
        entry.setDayClassIds({QStringLiteral("9001"), QStringLiteral("9002")});
        ZoLiveUtils::instance()->dispatchEvent(
            QStringLiteral("zolive_switch_class"), KxAny(QStringLiteral("9002")));
        QCOMPARE(entry.nextClassId(), QStringLiteral("9002"));
        QTRY_VERIFY_WITH_TIMEOUT(entry.classRoom() && entry.classRoom()->isStarted(), 10000);
        QCOMPARE(entry.classRoom()->getClassId(), QStringLiteral("9002"));
        QCOMPARE(host.rooms.size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(host.rooms.first().isNull(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(
            classIoReports(m_api), QStringList({"9001:0:0", "9001:1:0", "9002:0:0"}), 5000);
        auto* page = qobject_cast<RecordingClassPage*>(entry.classRoom()->classPage());
        QVERIFY(page);
        QCOMPARE(page->classIds(), QVector<QString>({"9001", "9002"}));
        leave(entry);
    }

    void reEntryClosesAndEntersAgain()
    {
        EntryHost host;
        ClassEntryController entry(&host);
        entry.setReEnterDelayMs(50);
        enter(entry, host);
        Singleton<SignalQueueMgr>::instance()->signalReEnterClassroom();
        QVERIFY(!entry.classRoom() || !entry.classRoom()->isStarted());
        QTRY_VERIFY_WITH_TIMEOUT(entry.classRoom() && entry.classRoom()->isStarted(), 10000);
        QCOMPARE(host.rooms.size(), 2);
        QCOMPARE(entry.classRoom()->getClassId(), QStringLiteral("9001"));
        QTRY_COMPARE_WITH_TIMEOUT(
            classIoReports(m_api), QStringList({"9001:0:0", "9001:0:0", "9001:1:0"}), 5000);
        leave(entry);
    }
};

QTEST_MAIN(TestClassEntry)
#include "test_classentry.moc"
