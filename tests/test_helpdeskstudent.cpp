// The student's problem report against a real broker: the ticked problems give the report's tags
// (each once, in box order) and its description; "其他" asks for a description and nothing goes
// without one; only the delivery result of the report's own publish closes and empties the form; the
// student's board makes the form hidden, tells it the lesson and answers a delivered report with the
// self-help window.
#include "biz/im/mqtt/mqttimsdk.h"
#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "session/lessoncontext.h"
#include "support/boarddriver.h"
#include "support/lessontransports.h"
#include "support/logcollector.h"
#include "support/mosquittobroker.h"
#include "support/prompttexts.h"
#include "support/rawmqtt.h"
#include "support/testlesson.h"
#include "utility/userlist.h"
#include "widget/student/widgethelpdeskstudent.h"
#include "widget/student/widgethelpremind.h"
#include "widget/student/widgetwhiteboardstudent.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace {

// Upper limit for a trip through the broker. The waits end as soon as their condition holds, so a
// large value only costs time on failure.
constexpr int kWaitMs = 10000;
// The same id names the broker user, the login and the lesson's student, and is expected back as
// uid in the report; these have to agree.
const QString kStudentUid = QStringLiteral("10001");
const QString kClassId = QStringLiteral("9001");

} // namespace

// One broker and one login serve all tests, while each test builds its own form or board. A second
// client listens on the broker, so what was really published is checked apart from what the form
// believes.
class TestHelpdeskStudent : public QObject
{
    Q_OBJECT

    QJsonObject lastReport() const
    {
        // Returns the "data" part of the newest message on the server topic. With no message yet,
        // the empty object lets callers poll with isEmpty().
        const QVector<RawMqtt::Message> messages = m_watcher.messagesOn(MqttImSdk::serverTopic());
        if (messages.isEmpty())
            return QJsonObject();
        const QJsonObject envelope = QJsonDocument::fromJson(messages.last().text.toUtf8()).object();
        return envelope.value(QStringLiteral("data")).toObject();
    }

    // Box numbers count from 1, list indexes from 0. Boxes not named are cleared, and the text is
    // set even when box 8 is off, which lets a row check that such text is not sent.
    static void tick(WidgetHelpdeskStudent& form, const QVector<int>& boxes, const QString& text)
    {
        for (int i = 0; i < form.issueBoxes().size(); ++i)
            form.issueBoxes().at(i)->setChecked(boxes.contains(i + 1));
        form.descriptionEdit()->setPlainText(text);
    }

    static void submit(WidgetHelpdeskStudent& form)
    {
        // The button is found by object name, so renaming it in the form breaks these tests.
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btnSubmit")), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        LogCollector::install();
        QString error;
        // The user is registered before the broker starts, and the broker's address is exported
        // before the student logs in.
        m_broker.addUser(MqttImSdk::userNameFor(kStudentUid), QStringLiteral("session"));
        QVERIFY2(m_broker.start(&error), qPrintable(error));
        m_broker.exportToEnvironment();
        QVERIFY(m_watcher.connect(m_broker.uri(), QStringLiteral("helpdesk-watcher")));
        // "#" is the MQTT wildcard for all levels, so a message on an unexpected topic is noticed
        // too. Subscribing before the login and the reports means none is missed.
        QVERIFY(m_watcher.subscribe(QStringLiteral("#")));

        StudentLoginDataEntity login;
        login.id = kStudentUid;
        Singleton<StudentCurrentUser>::instance()->setLoginData(login);
        UserList::instance()->setClassId(kClassId);

        LessonTransports transports(kClassId, kStudentUid);
        // The reports below wait for real delivery results, so without this login they would run
        // into their time-outs.
        QVERIFY2(transports.logIn(LessonTransports::Mqtt, 15000), qPrintable(transports.error()));
    }

    // Runs before each data row as well, so message counts start from zero every time.
    void init() { m_watcher.clear(); }

    // Boxes 1 to 8 hold the problems in form order; the report carries their tags and texts.
    void reportCarriesTagsAndDescription_data()
    {
        QTest::addColumn<QVector<int>>("boxes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonArray>("tags");
        QTest::addColumn<QString>("description");
        // Two boxes share tag 1: it is listed once, while both texts appear in the description.
        QTest::newRow("both sound problems") << QVector<int> {1, 2} << QString() << QJsonArray {1}
                                             << QStringLiteral("听不见老师声音;听不见自己声音");
        QTest::newRow("other with text")
            << QVector<int> {8} << QStringLiteral("x") << QJsonArray {6} << QStringLiteral("其他:x");
        // Three boxes but two tags, as a tag already listed is not repeated.
        QTest::newRow("sound, echo and other")
            << QVector<int> {1, 6, 8} << QStringLiteral("abc") << QJsonArray {1, 6}
            << QStringLiteral("听不见老师声音;上课有回声/杂音;其他:abc");
        // Ticked as 5, 7, 3 but reported in box order 3, 5, 7, giving tags 2, 4, 3; the tags are
        // not sorted by value. Without box 8 the typed text is dropped.
        QTest::newRow("text left without other")
            << QVector<int> {5, 7, 3} << QStringLiteral("not sent") << QJsonArray {2, 4, 3}
            << QStringLiteral("看不到老师头像;上课看不到教材;视频/声音卡顿");
    }

    void reportCarriesTagsAndDescription()
    {
        QFETCH(QVector<int>, boxes);
        QFETCH(QString, text);
        QFETCH(QJsonArray, tags);
        QFETCH(QString, description);
        WidgetHelpdeskStudent form;
        form.setLesson(testLesson(kClassId, kStudentUid, false));
        QCOMPARE(form.issueBoxes().size(), 8);
        form.show();
        tick(form, boxes, text);
        QCOMPARE(form.descriptionEdit()->isVisible(), boxes.contains(8));
        QSignalSpy sent(&form, &WidgetHelpdeskStudent::signal_sentHelpdeskMsg);
        submit(form);
        QVERIFY(form.pendingToken() >= 0);
        // wait() counts only signals emitted from here on. That works because the delivery result
        // arrives through the event loop, not within the click.
        QVERIFY(sent.wait(kWaitMs));
        // The sender's delivery result and the watcher's copy travel separately, so the watcher
        // may still be waiting for its message.
        QTRY_VERIFY_WITH_TIMEOUT(!lastReport().isEmpty(), kWaitMs);

        const QJsonObject report = lastReport();
        QCOMPARE(report.value("classid").toString(), kClassId);
        QCOMPARE(report.value("issueTags").toArray(), tags);
        QCOMPARE(report.value("description").toString(), description);
        QCOMPARE(report.value("users").toArray(),
            QJsonArray({QJsonObject {{"uid", kStudentUid}, {"userType", 1}}}));
        QCOMPARE(report.value("descriptionImages").toArray(), QJsonArray());
        // The watcher hears other topics too, so this also rules out a second copy sent elsewhere.
        QCOMPARE(m_watcher.messages().size(), 1);
        QVector<int> signalled;
        for (const QJsonValue& tag : tags)
            signalled << tag.toInt();
        // The signal carries the same tags in the same order as the published report.
        QCOMPARE(sent.first().first().value<QVector<int>>(), signalled);

        // Delivered: closed, and empty when it shows again.
        QVERIFY(!form.isVisible());
        form.show();
        for (QCheckBox* box : form.issueBoxes())
            QVERIFY(!box->isChecked());
        QVERIFY(!form.descriptionEdit()->isVisible());
        QVERIFY(form.descriptionEdit()->toPlainText().isEmpty());
    }

    void nothingGoesWithoutAProblemOrADescription_data()
    {
        QTest::addColumn<QVector<int>>("boxes");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("nothing ticked") << QVector<int> {} << QStringLiteral("请选择问题类型!");
        // Box 2 alone would be a valid report, but an empty "其他" holds back the whole report, not
        // just its own part.
        QTest::newRow("other without text") << QVector<int> {2, 8} << QStringLiteral("请输入问题描述!");
    }

    void nothingGoesWithoutAProblemOrADescription()
    {
        QFETCH(QVector<int>, boxes);
        QFETCH(QString, prompt);
        WidgetHelpdeskStudent form;
        form.setLesson(testLesson(kClassId, kStudentUid, false));
        form.show();
        tick(form, boxes, QString());
        submit(form);
        QCOMPARE(TestSupport::promptTexts(form), QStringList {prompt});
        // -1 means no report is waiting for a result.
        QCOMPARE(form.pendingToken(), -1);
        QVERIFY(form.isVisible());
        // Gives a message sent by mistake time to reach the watcher; checking at once would pass
        // too easily.
        QTest::qWait(200);
        QVERIFY(m_watcher.messages().isEmpty());
    }

    void onlyTheReportsOwnResultCloses()
    {
        WidgetHelpdeskStudent form;
        form.setLesson(testLesson(kClassId, kStudentUid, false));
        form.show();
        QSignalSpy sent(&form, &WidgetHelpdeskStudent::signal_sentHelpdeskMsg);
        tick(form, {4}, QString());
        // The result is handled here, not by the event loop: the token is taken before it runs.
        submit(form);
        const int token = form.pendingToken();
        QVERIFY(token >= 0);
        // A token that differs from the pending one stands for some other message. Neither its
        // success nor its failure may close the form, drop the pending token or show a prompt.
        form.slot_sendMsgSuccess(token + 1000);
        form.slot_sendMsgFailure(token + 1000, -1, QStringLiteral("another message"));
        QVERIFY(form.isVisible());
        QCOMPARE(form.pendingToken(), token);
        QVERIFY(sent.isEmpty());
        QVERIFY(TestSupport::promptTexts(form).isEmpty());
        // Only now does the event loop run and deliver the real result.
        QTRY_COMPARE_WITH_TIMEOUT(sent.size(), 1, kWaitMs);
        QVERIFY(!form.isVisible());

        // A failure of the pending report: a prompt, the choices stay, its late success is ignored.
        form.show();
        tick(form, {7}, QString());
        submit(form);
        const int failing = form.pendingToken();
        QVERIFY(failing >= 0);
        // Called before the event loop runs, so the made-up failure comes ahead of the real
        // delivery result.
        form.slot_sendMsgFailure(failing, -3, QStringLiteral("lost"));
        QCOMPARE(TestSupport::promptTexts(form), QStringList {QStringLiteral("提交失败，请检查网络!")});
        QCOMPARE(form.pendingToken(), -1);
        QTest::qWait(300);
        // Still the one signal from the first report: the late success found no pending token to
        // match.
        QCOMPARE(sent.size(), 1);
        QVERIFY(form.isVisible());
        // Index 6 is box 7, still ticked so the student can submit again.
        QVERIFY(form.issueBoxes().at(6)->isChecked());
    }

    void boardKeepsTheFormAndAnswersWithSelfHelp()
    {
        WidgetWhiteBoardStudent board;
        board.resize(800, 600);
        board.show();
        WidgetHelpdeskStudent* form = board.helpdesk();
        QVERIFY(form);
        QVERIFY(!form->isVisible());
        const auto lesson = BoardDriver::enterLesson(&board, UserList::instance(), kClassId);
        // No setLesson() call here: the form got its class from the board when the lesson was
        // entered.
        QCOMPARE(form->classId(), kClassId);

        form->show();
        tick(*form, {3}, QString());
        submit(*form);
        // The window may not exist until the report is delivered, so the pointer is tested before
        // its visibility.
        QTRY_VERIFY_WITH_TIMEOUT(board.helpRemind() && board.helpRemind()->isVisible(), kWaitMs);
        QVERIFY(board.helpRemind()->html().contains(QStringLiteral("已收到您的反馈")));
        QVERIFY(!form->isVisible());
    }

private:
    // Declared before the watcher and therefore destroyed after it, so the broker object outlives
    // its client.
    MosquittoBroker m_broker;
    RawMqtt m_watcher;
};

QTEST_MAIN(TestHelpdeskStudent)
#include "test_helpdeskstudent.moc"
