#include "biz/im/mqtt/mqttimsdk.h"
#include "live/kxany.h"
#include "live/zoliveutils.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "mgr/teachercurrentuser.h"
#include "standin-server/standinapi.h"
#include "support/classroomfixture.h"
#include "support/lessontransports.h"
#include "support/mosquittobroker.h"
#include "support/rawmqtt.h"
#include "support/standinclient.h"
#include "utility/userlist.h"
#include "utility/widget/switchmodecombobox.h"
#include "widget/modelwidgetvideo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

namespace {
// The recording pages with no prize page, the class page carrying a mode chooser as the real one.
class NoPrizeFactory : public RecordingModeFactory
{
public:
    explicit NoPrizeFactory(ClassroomRecord* record)
        : RecordingModeFactory(record, false)
    {
    }
    // The chooser is parented to the page, so the page deletes it and a test can reach it with
    // findChild without keeping a pointer.
    ClassModePage* createClassWidget(WidgetClassRoom* room) override
    {
        ClassModePage* page = RecordingModeFactory::createClassWidget(room);
        new SwitchModeCombobox(page);
        return page;
    }
};

const QString kClassId = QStringLiteral("9001");
const QString kOwnUid = QStringLiteral("20001"); // the teacher
const QString kStudentUid = QStringLiteral("10001");

// Text that is not a JSON object gives an empty object, so later lookups yield defaults instead of
// failing.
QJsonObject objectOf(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}
} // namespace

// The classroom window of the teacher build: the teacher's mode is the lesson's.
class TestClassroomTeacher : public QObject
{
    Q_OBJECT
private:
    MosquittoBroker m_broker;
    StandInApi m_api;
    RawMqtt m_watch;

    // Filters everything the watcher has received since it subscribed, in order of arrival.
    // Nothing clears that history, so a test either runs first and uses absolute counts or takes a
    // count beforehand.
    QVector<RawMqtt::Message> modeMessages() const
    {
        QVector<RawMqtt::Message> found;
        for (const RawMqtt::Message& message : m_watch.messages()) {
            if (objectOf(message.text).value("type").toInt() == static_cast<int>(IMMsgType::ClassMode))
                found << message;
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(StandInClient::start(m_api));
        m_broker.addUser(MqttImSdk::userNameFor(kOwnUid), QStringLiteral("session"));
        QString error;
        QVERIFY2(m_broker.start(&error), qPrintable(error));
        m_broker.exportToEnvironment();
        TeacherLoginDataEntity login;
        login.id = kOwnUid;
        Singleton<TeacherCurrentUser>::instance()->setLoginData(login);
        UserList::instance()->setClassId(kClassId);
        LessonTransports transports(kClassId, kOwnUid);
        QVERIFY2(transports.enter(LessonTransports::Mqtt, 15000), qPrintable(transports.error()));
        QVERIFY(m_watch.connect(m_broker.uri(), QStringLiteral("teacher-watch")));
        // The wildcard takes in the class topic as well as the topics of single members, which is
        // how a message sent to the wrong audience shows up.
        QVERIFY(m_watch.subscribe(QStringLiteral("tp/#")));
    }

    void cleanupTestCase() { Singleton<MqttImSdk>::instance()->destory(); }

    void modeSwitchAndNewcomersFollowTheTeacher()
    {
        ClassroomRecord record;
        WidgetClassRoom room(ClassroomFixture::services(&record), nullptr);
        // The room lives on the stack; with delete-on-close set, closing it would make Qt delete
        // an object it did not allocate.
        room.setAttribute(Qt::WA_DeleteOnClose, false);
        room.startClass(ClassroomFixture::lesson(kClassId, kOwnUid, {kStudentUid}, -300), false);

        // A local choice switches this window and tells the lesson once.
        Singleton<SignalQueueMgr>::instance()->signalSwitchMode(WidgetClassMode::FullMode);
        // The message travels through the broker and back, so the count is polled. The absolute 1
        // relies on this being the first test, as Qt Test runs slots in declaration order.
        QTRY_COMPARE_WITH_TIMEOUT(modeMessages().size(), 1, 5000);
        const RawMqtt::Message sent = modeMessages().first();
        QCOMPARE(sent.topic, Singleton<MqttImSdk>::instance()->classTopic());
        QCOMPARE(objectOf(sent.text).value("data").toObject().value("type").toInt(), 2);
        // Choosing the mode already shown must send nothing. A second announcement would take
        // index 1 below, and the topic check there would fail.
        Singleton<SignalQueueMgr>::instance()->signalSwitchMode(WidgetClassMode::FullMode);

        // A newcomer is told the mode shown, to itself alone.
        ZoLiveUtils::instance()->dispatchEvent(QStringLiteral("ZOLIVE_USER_JOIN"), KxAny(kStudentUid));
        QTRY_COMPARE_WITH_TIMEOUT(modeMessages().size(), 2, 5000);
        const RawMqtt::Message told = modeMessages().at(1);
        QCOMPARE(told.topic, Singleton<MqttImSdk>::instance()->p2pTopic(kStudentUid));
        QCOMPARE(objectOf(told.text).value("data").toObject().value("type").toInt(), 2);
        QCOMPARE(objectOf(told.text).value("data").toObject().value("classid").toString(), kClassId);
        QCOMPARE(record.events.last(), QStringLiteral("FullMode:joined ") + kStudentUid);
        // Absence cannot be polled for, so a fixed pause gives a surplus message time to arrive
        // before the count is checked again.
        QTest::qWait(300);
        QCOMPARE(modeMessages().size(), 2);
    }

    // A program without the prize page neither offers that mode nor tells the lesson to show it.
    void aModeWithoutPageIsNeitherOfferedNorAnnounced()
    {
        ClassroomRecord record;
        ClassroomServices services = ClassroomFixture::services(&record, false);
        // The factory has to be replaced before the services are moved into the room. The record
        // is declared first and so outlives both.
        services.modes = std::make_unique<NoPrizeFactory>(&record);
        WidgetClassRoom room(std::move(services), nullptr);
        room.setAttribute(Qt::WA_DeleteOnClose, false);
        room.startClass(ClassroomFixture::lesson(kClassId, kOwnUid, {kStudentUid}, -300), false);
        auto* chooser = room.classPage()->findChild<SwitchModeCombobox*>();
        QVERIFY(chooser);
        QVERIFY(!chooser->isModeOffered(WidgetClassMode::PrizeMode));
        QVERIFY(chooser->isModeOffered(WidgetClassMode::ClassMode));
        QVERIFY(chooser->isModeOffered(WidgetClassMode::FullMode));

        // Messages of the earlier test are still in the history: if it left 2, the refused mode
        // must keep 2 and the accepted one make it 3.
        const int before = modeMessages().size();
        Singleton<SignalQueueMgr>::instance()->signalSwitchMode(WidgetClassMode::PrizeMode);
        QVERIFY(room.currentMode() == room.classPage());
        QTest::qWait(300);
        QCOMPARE(modeMessages().size(), before);
        // A mode with a page is still announced.
        Singleton<SignalQueueMgr>::instance()->signalSwitchMode(WidgetClassMode::FullMode);
        QTRY_COMPARE_WITH_TIMEOUT(modeMessages().size(), before + 1, 5000);
        room.close();
    }

    // In the teacher build a left click toggles the card: it starts selected, so the first click
    // reports false and the second true, and the strip returns to its first look.
    void awardCardSelection()
    {
        ModelWidgetVideo card;
        card.setUid(kStudentUid);
        QWidget* strip = card.findChild<QWidget*>(QStringLiteral("widget_data"));
        card.setSelected(true);
        const QString selectedLook = strip->styleSheet();
        QVERIFY(selectedLook.contains(QStringLiteral("#f06450")));
        // Attached after setSelected, so the count of 2 comes from the clicks alone.
        QSignalSpy selected(&card, &ModelWidgetVideo::signal_isSelect);
        card.show();
        QTest::mouseClick(&card, Qt::LeftButton);
        QVERIFY(strip->styleSheet().contains(QStringLiteral("#ffffff")));
        QTest::mouseClick(&card, Qt::LeftButton);
        QCOMPARE(strip->styleSheet(), selectedLook);
        QCOMPARE(selected.count(), 2);
        QCOMPARE(selected.at(0), QVariantList({kStudentUid, false}));
        QCOMPARE(selected.at(1), QVariantList({kStudentUid, true}));
    }
};

QTEST_MAIN(TestClassroomTeacher)
#include "test_classroom_teacher.moc"
