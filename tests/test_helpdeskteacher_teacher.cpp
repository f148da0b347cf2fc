// The teacher's help-desk form against a real broker and the stand-in operator API: the report
// carries the ticked categories and members and goes only to the server topic; nothing goes without
// a category or a member; a failed screenshot upload sends no picture; only the delivery result of
// the report's own publish closes the form; a second member list replaces the member boxes.
#include "biz/im/mqtt/mqttimsdk.h"
#include "mgr/singleton.h"
#include "mgr/teachercurrentuser.h"
#include "session/lessoncontext.h"
#include "standin-server/standinapi.h"
#include "support/boarddriver.h"
#include "support/lessontransports.h"
#include "support/logcollector.h"
#include "support/memberlistbuilder.h"
#include "support/mosquittobroker.h"
#include "support/prompttexts.h"
#include "support/rawmqtt.h"
#include "support/standinclient.h"
#include "support/testlesson.h"
#include "utility/userlist.h"
#include "utility/widget/usercheckbox.h"
#include "widget/teacher/widgethelpdeskteacher.h"
#include "widget/teacher/widgetwhiteboardteacher.h"

#include <QCheckBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>
#include <memory>

namespace {

// An upper bound in milliseconds, not a delay: the waits that take it return as soon as their
// condition holds, so a larger value costs time only in a failing run.
constexpr int kWaitMs = 10000;
const QString kTeacherUid = QStringLiteral("20001");
const QString kClassId = QStringLiteral("9001");

} // namespace

// The tests share one broker, one API server and one logged-in MQTT session, all set up in
// initTestCase(), while each test builds its own form or board. A report travels from tick() and
// submit() through the form's publish to the broker, where m_watcher, a separate client, records
// it for lastReport(). The delivery result comes back to the form by itself, so a test that needs
// both the closed form and the report has to wait for both, as submitAndDeliver() does.
class TestHelpdeskTeacher : public QObject
{
    Q_OBJECT

    // The "data" of the last report seen on the server topic.
    QJsonObject lastReport() const
    {
        const QVector<RawMqtt::Message> messages = m_watcher.messagesOn(MqttImSdk::serverTopic());
        if (messages.isEmpty())
            return QJsonObject();
        // Text that is no JSON object ends up as an empty object here, the same result as when no
        // message has come.
        const QJsonObject envelope = QJsonDocument::fromJson(messages.last().text.toUtf8()).object();
        return envelope.value(QStringLiteral("data")).toObject();
    }

    // Sets the whole selection rather than adding to it, because a box that is not named gets
    // unticked. After tick(form, {}, {"10001"}), a call with {"Audio"} and no uids leaves Audio
    // ticked and member 10001 cleared. Categories are matched by the visible label, so a changed
    // label simply matches nothing.
    void tick(WidgetHelpdeskTeacher& form, const QStringList& categories, const QStringList& uids)
    {
        for (QCheckBox* box : form.issueBoxes())
            box->setChecked(categories.contains(box->text()));
        for (UserCheckBox* box : form.userBoxes())
            box->setChecked(uids.contains(box->uid()));
    }

    void submit(WidgetHelpdeskTeacher& form)
    {
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btnSubmit")), Qt::LeftButton);
    }

    // Submits and waits for the delivered report's signal; the report seen on the server topic.
    QJsonObject submitAndDeliver(WidgetHelpdeskTeacher& form)
    {
        // Spy and count are taken before the click so that neither can miss the result. The count
        // also tells reports of one test apart: failedUploadSendsNoPicture() submits three times
        // without clearing the watcher, so the value is 0, then 1, then 2.
        QSignalSpy sent(&form, &WidgetHelpdeskTeacher::signal_sentHelpdeskMsg);
        const int before = m_watcher.messagesOn(MqttImSdk::serverTopic()).size();
        submit(form);
        // The form sets its token during the click, so a negative value already means that no
        // report is on its way and waiting out the full time would be pointless.
        if (form.pendingToken() < 0)
            return QJsonObject();
        if (!QTest::qWaitFor([&] { return !sent.isEmpty(); }, kWaitMs))
            return QJsonObject();
        // The form's delivery result and the watcher's copy travel over different connections and
        // may come in either order, so the signal alone does not prove that the watcher has the
        // message.
        if (!QTest::qWaitFor(
                [&] { return m_watcher.messagesOn(MqttImSdk::serverTopic()).size() > before; }, kWaitMs))
            return QJsonObject();
        return lastReport();
    }

    QString picture()
    {
        const QString path = m_dir.filePath(QStringLiteral("shot.png"));
        QImage image(40, 30, QImage::Format_RGB32);
        // A new QImage has uninitialised pixels, hence the fill before saving. The file name is
        // fixed, so a second call overwrites the first picture.
        image.fill(Qt::darkCyan);
        image.save(path);
        return path;
    }

private slots:
    void initTestCase()
    {
        LogCollector::install();
        m_api = std::make_unique<StandInApi>();
        QVERIFY(StandInClient::start(*m_api, StandInApi::demoTeacher()));

        QString error;
        m_broker.addUser(MqttImSdk::userNameFor(kTeacherUid), QStringLiteral("session"));
        // The watcher's connection and the lesson's MQTT login further down need a running broker,
        // so the start has to succeed first.
        QVERIFY2(m_broker.start(&error), qPrintable(error));
        m_broker.exportToEnvironment();
        QVERIFY(m_watcher.connect(m_broker.uri(), QStringLiteral("helpdesk-watcher")));
        // "#" is the MQTT wildcard that matches all ordinary topics. A report sent to a wrong
        // topic is therefore recorded too and upsets the total message count that the first test
        // checks.
        QVERIFY(m_watcher.subscribe(QStringLiteral("#")));

        TeacherLoginDataEntity login;
        login.id = kTeacherUid;
        Singleton<TeacherCurrentUser>::instance()->setLoginData(login);
        // Later tests rely on these three members and their order: they expect three boxes, with
        // Mia in the last one.
        MemberListBuilder()
            .classId(kClassId)
            .teacher(kTeacherUid, QStringLiteral("Ms Lane"))
            .student(QStringLiteral("10001"), QStringLiteral("Tom"))
            .student(QStringLiteral("10002"), QStringLiteral("Mia"))
            .fill();

        // The tests that build a bare form make no login of their own; their publishes depend on
        // this one.
        LessonTransports transports(kClassId, kTeacherUid);
        QVERIFY2(transports.logIn(LessonTransports::Mqtt, 15000), qPrintable(transports.error()));
    }

    // Qt Test calls this before each test function. It keeps an upload failure from outliving a
    // test that stopped halfway, and makes message counts start at zero.
    void init()
    {
        m_api->clearFailures();
        m_watcher.clear();
    }

    void reportCarriesTheTickedCategoriesAndMembers()
    {
        WidgetHelpdeskTeacher form;
        form.setLesson(testLesson(kClassId, kTeacherUid, true));
        QCOMPARE(form.issueBoxes().size(), 6);
        QCOMPARE(form.userBoxes().size(), 3);
        QCOMPARE(form.userBoxes().at(2)->text(), QStringLiteral("Mia"));
        form.show();
        // The order within these lists has no effect, since tick() walks the boxes in form order.
        // That is why the report is expected with tag 3 before 6 and the teacher before Mia.
        tick(form, {"Other", "Network"}, {"10002", kTeacherUid});
        form.findChild<QTextEdit*>(QStringLiteral("textEdit"))
            ->setPlainText(QStringLiteral("Mia hears no sound"));

        const QJsonObject report = submitAndDeliver(form);
        QCOMPARE(report.value("classid").toString(), kClassId);
        // Categories go out as numbers, not as their label texts, and comparing arrays checks
        // their order as well.
        QCOMPARE(report.value("issueTags").toArray(), QJsonArray({3, 6}));
        QCOMPARE(report.value("users").toArray(),
            QJsonArray({QJsonObject {{"uid", kTeacherUid}, {"userType", 2}},
                QJsonObject {{"uid", "10002"}, {"userType", 1}}}));
        QCOMPARE(report.value("description").toString(), QStringLiteral("Mia hears no sound"));
        // A missing key would read as an empty array too, so this says no more than that no
        // picture is listed.
        QCOMPARE(report.value("descriptionImages").toArray(), QJsonArray());
        // Only the server topic carried it.
        QCOMPARE(m_watcher.messages().size(), 1);

        // Delivered: the form is closed and empty when it shows again.
        QVERIFY(!form.isVisible());
        // -1 is the idle value, meaning that no report is waiting for its delivery result; the
        // token of a report under way is positive.
        QCOMPARE(form.pendingToken(), -1);
        for (QCheckBox* box : form.issueBoxes())
            QVERIFY(!box->isChecked());
        for (UserCheckBox* box : form.userBoxes())
            QVERIFY(!box->isChecked());
        QVERIFY(form.findChild<QTextEdit*>(QStringLiteral("textEdit"))->toPlainText().isEmpty());
    }

    void nothingGoesWithoutACategoryOrAMember()
    {
        WidgetHelpdeskTeacher form;
        form.setLesson(testLesson(kClassId, kTeacherUid, true));
        form.show();
        tick(form, {}, {"10001"});
        submit(form);
        // The comparison with the full list shows that the missing category is the one complaint
        // raised. The second attempt below uses contains(), as the earlier prompt may still be
        // there.
        QCOMPARE(TestSupport::promptTexts(form), QStringList({"You have not select issue category!"}));
        QCOMPARE(form.pendingToken(), -1);

        tick(form, {"Audio"}, {});
        submit(form);
        QVERIFY(TestSupport::promptTexts(form).contains("You have not select User!"));
        QCOMPARE(form.pendingToken(), -1);
        QVERIFY(form.isVisible());
        // A refused submit must keep the user's input; Audio is the first category box.
        QVERIFY(form.issueBoxes().first()->isChecked());
    }

    void failedUploadSendsNoPicture()
    {
        WidgetHelpdeskTeacher form;
        form.setLesson(testLesson(kClassId, kTeacherUid, true));
        form.show();
        // This label serves both as the status line and as the place of the uploaded picture's
        // address, so the checks below read either an error text or a URL from it.
        QLabel* url = form.findChild<QLabel*>(QStringLiteral("labelUrl"));

        m_api->setFailure("/Public/chatPic", StandInApi::Failure::Refuse, 500, "picture too big");
        // Calling the slot directly stands for a finished screenshot. The upload runs on after the
        // call returns, so its result has to be waited for.
        form.slot_finishedScreenshot(picture());
        QTRY_COMPARE_WITH_TIMEOUT(
            url->text(), QStringLiteral("upload image error, Please try again![picture too big]"), kWaitMs);
        QVERIFY(url->styleSheet().contains("rgb(255, 85, 0)"));
        QVERIFY(!form.isImageUploaded());
        tick(form, {"Camera"}, {"10001"});
        QCOMPARE(submitAndDeliver(form).value("descriptionImages").toArray(), QJsonArray());

        // A successful upload goes along with the next report, and only with that one.
        m_api->clearFailures();
        // The delivered report has closed the form, so it must be shown again before the next
        // click.
        form.show();
        form.slot_finishedScreenshot(picture());
        QTRY_VERIFY_WITH_TIMEOUT(url->text().startsWith(m_api->origin() + "/files/chat/"), kWaitMs);
        QVERIFY(url->styleSheet().contains("rgb(0, 0, 0)"));
        // Copied before submitting, because delivery empties the label.
        const QString uploaded = url->text();
        tick(form, {"Camera"}, {"10001"});
        QCOMPARE(submitAndDeliver(form).value("descriptionImages").toArray(), QJsonArray({uploaded}));
        QVERIFY(url->text().isEmpty());
        form.show();
        tick(form, {"Camera"}, {"10001"});
        QCOMPARE(submitAndDeliver(form).value("descriptionImages").toArray(), QJsonArray());
    }

    void onlyTheReportsOwnResultCounts()
    {
        WidgetHelpdeskTeacher form;
        form.setLesson(testLesson(kClassId, kTeacherUid, true));
        form.show();
        QSignalSpy sent(&form, &WidgetHelpdeskTeacher::signal_sentHelpdeskMsg);

        // Results of other publishes change nothing.
        tick(form, {"Platform"}, {"10001"});
        submit(form);
        const int token = form.pendingToken();
        QVERIFY(token > 0);
        // Adding 1000 gives a token that does not belong to the pending report, so both slots must
        // ignore it.
        form.slot_sendMsgSuccess(token + 1000);
        form.slot_sendMsgFailure(token + 1000, -1, QStringLiteral("other"));
        QVERIFY(form.isVisible());
        QCOMPARE(form.pendingToken(), token);
        QVERIFY(sent.isEmpty());
        QVERIFY(TestSupport::promptTexts(form).isEmpty());
        // The checks above ran without going back to the event loop; this wait runs it, so the
        // report's genuine result can now arrive.
        QTRY_COMPARE_WITH_TIMEOUT(sent.size(), 1, kWaitMs);
        QVERIFY(!form.isVisible());

        // A failure reported for the pending report: a notice, the input stays for another try, and
        // the report's late success no longer closes the form.
        form.show();
        tick(form, {"Material"}, {"10002"});
        submit(form);
        const int failing = form.pendingToken();
        QVERIFY(failing > 0);
        // The failure is fed in before the event loop runs again, which makes the real success of
        // the same report come after the form has already given up its token.
        form.slot_sendMsgFailure(failing, -3, QStringLiteral("lost"));
        QCOMPARE(TestSupport::promptTexts(form),
            QStringList({"Information submit failure, please check your network!"}));
        QCOMPARE(form.pendingToken(), -1);
        // Leaves time for that late success. The count stays at 1, the signal of the first report.
        QTest::qWait(300);
        QCOMPARE(sent.size(), 1);
        QVERIFY(form.isVisible());
        QVERIFY(form.issueBoxes().at(3)->isChecked());
    }

    void aSecondMemberListReplacesTheBoxes()
    {
        WidgetHelpdeskTeacher form;
        form.setLesson(testLesson(kClassId, kTeacherUid, true));
        UserList other;
        MemberListBuilder()
            .teacher(kTeacherUid, QStringLiteral("Ms Lane"))
            .student(QStringLiteral("10003"), QStringLiteral("Ada"))
            .fill(&other);
        form.setLesson(testLesson(QStringLiteral("9002"), kTeacherUid, true, &other));
        QCOMPARE(form.classId(), QStringLiteral("9002"));
        QCOMPARE(form.userBoxes().size(), 2);
        // Counts the real child widgets, not just the form's own list. Old boxes dropped from the
        // list but still alive, or merely scheduled for deletion, would make it 3 + 2 = 5.
        QCOMPARE(form.findChildren<UserCheckBox*>().size(), 2);
        QCOMPARE(form.userBoxes().at(1)->uid(), QStringLiteral("10003"));
    }

    void theTeachersBoardShowsTheFormAndConfirmsTheReport()
    {
        WidgetWhiteBoardTeacher board;
        const auto lesson = BoardDriver::enterLesson(&board, UserList::instance(), kClassId);
        board.show();
        WidgetHelpdeskTeacher* form = board.helpdeskForm();
        QVERIFY(!form->isVisible());
        QCOMPARE(form->classId(), kClassId);
        QCOMPARE(form->userBoxes().size(), 3);
        auto* help = board.findChild<QPushButton*>(QStringLiteral("btnHelpdesk"));
        QVERIFY(help && help->isVisible());
        QTest::mouseClick(help, Qt::LeftButton);
        QVERIFY(form->isVisible());

        tick(*form, {"Audio"}, {"10001"});
        QVERIFY(!submitAndDeliver(*form).isEmpty());
        // The confirmation is looked for on the board, since the form closes itself on delivery.
        QTRY_VERIFY_WITH_TIMEOUT(
            TestSupport::promptTexts(board).contains("You have sent helpdesk message to the backend system!"),
            kWaitMs);
    }

private:
    std::unique_ptr<StandInApi> m_api;
    // Members are destroyed in reverse order of declaration, so the watcher goes before the broker
    // it is connected to.
    MosquittoBroker m_broker;
    RawMqtt m_watcher;
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestHelpdeskTeacher)
#include "test_helpdeskteacher_teacher.moc"
