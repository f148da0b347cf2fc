// The API calls as the teacher build makes them, against the stand-in: the teacher login and
// fast-land token of TeacherApis, and the role-dependent parameters of the shared calls.
#include "biz/httpapi/entity/httpentity.h"
#include "biz/httpapi/entity/loginentity.h"
#include "biz/httpapi/entity/webentity.h"
#include "biz/httpapi/studentapis.h"
#include "biz/httpapi/teacherapis.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/http/httpmgr.h"
#include "mgr/http/mockhttpresponsemgr.h"
#include "mgr/singleton.h"
#include "mgr/teachercurrentuser.h"
#include "standin-server/standinapi.h"
#include "support/replyrecorder.h"
#include "support/standinclient.h"

#include <QTemporaryDir>
#include <QtTest>

class TestStudentApisTeacher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        HttpMgr::instance()->init();
        QVERIFY(StandInClient::start(m_api));
    }

    void teacherLoginAndToken()
    {
        ReplyRecorder login(Singleton<TeacherApis>::instance()->login(
            &m_receiver, StandInApi::demoTeacher().username, StandInApi::demoTeacher().password));
        QTRY_VERIFY_WITH_TIMEOUT(login.ended(), 5000);
        QVERIFY2(login.events.contains("success"), qPrintable(login.joined()));
        const RecordedRequest request = m_api.lastCallTo("/PcTeacher/login").request;
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.formValue("source"), QString("16"));
        // The form must carry a 32-character password value.
        QCOMPARE(request.formValue("password").size(), 32);
        HttpEntity<TeacherLoginDataEntity> entity;
        QVERIFY(fromJson(login.bodies.last(), entity));
        QCOMPARE(entity.data.id, StandInApi::demoTeacher().id);
        QCOMPARE(entity.data.email, StandInApi::demoTeacher().email);
        QCOMPARE(HttpMgr::instance()->getPhpSessionId(), m_api.lastSessionId());

        ReplyRecorder token(Singleton<TeacherApis>::instance()->getFastLandToken(&m_receiver));
        QTRY_VERIFY_WITH_TIMEOUT(token.ended(), 5000);
        QVERIFY(token.events.contains("success"));
        QCOMPARE(m_api.lastCallTo("/PcTeacher/fastLandToken").request.method, QByteArray("GET"));
        HttpEntity<WebUrlEntity> web;
        QVERIFY(fromJson(token.bodies.last(), web));
        QVERIFY(!web.data.url.isEmpty());
    }

    void sharedCallsSpeakAsTeacher()
    {
        TeacherLoginDataEntity me;
        me.id = StandInApi::demoTeacher().id;
        me.email = StandInApi::demoTeacher().email;
        // uploadLog below receives just a file name, so the email expected in its form has to come
        // from this stored login.
        Singleton<TeacherCurrentUser>::instance()->setLoginData(me);
        QTemporaryDir dir;
        QFile zip(dir.filePath("logs.zip"));
        QVERIFY(zip.open(QIODevice::WriteOnly) && zip.write("PK") == 2);
        // Closing flushes the two bytes to disk before the upload reads the file by name.
        zip.close();

        StudentApis* apis = Singleton<StudentApis>::instance();
        // All four calls start before the first wait, so they may finish in any order; the checks
        // below therefore find requests by path.
        QList<ReplyRecorder*> recorders {
            new ReplyRecorder(apis->updateSdkSig(&m_receiver, me.id, "9001"), &m_receiver),
            new ReplyRecorder(apis->postClassIo(&m_receiver, "9001", 1, false), &m_receiver),
            new ReplyRecorder(apis->uploadLog(&m_receiver, zip.fileName()), &m_receiver),
            new ReplyRecorder(apis->checkUpgrade(&m_receiver), &m_receiver)};
        for (ReplyRecorder* recorder : recorders) {
            QTRY_VERIFY_WITH_TIMEOUT(recorder->ended(), 5000);
            QVERIFY2(recorder->events.contains("success"), qPrintable(recorder->joined()));
        }
        const RecordedRequest sig = m_api.lastCallTo("/PcClass/updateSdkSig").request;
        // The id passed to updateSdkSig must arrive as tid, with sid empty or absent.
        QCOMPARE(sig.formValue("tid"), me.id);
        QVERIFY(sig.formValue("sid").isEmpty());
        QCOMPARE(sig.formValue("source"), QString("16"));
        QCOMPARE(m_api.lastCallTo("/PcClass/classIo").request.formValue("source"), QString("16"));
        const RecordedRequest upload = m_api.lastCallTo("/Public/pcLogUpload").request;
        // Checked first because the next line dereferences the part; a failed QVERIFY returns from
        // the slot.
        QVERIFY(upload.part("email"));
        QCOMPARE(upload.part("email")->body, me.email.toUtf8());
        QVERIFY(!upload.part("sid"));
        QCOMPARE(m_api.lastCallTo("/Public/norvaleVersion").request.queryValue("type"), QString("16"));
    }

    void cannedTeacherLogin()
    {
        StandInClient::setMockHttp(true);
        MockHttpResponseMgr::instance()->init();
        m_api.clearCalls();
        ReplyRecorder login(Singleton<TeacherApis>::instance()->login(&m_receiver, "x", "y"));
        QTRY_VERIFY_WITH_TIMEOUT(!login.bodies.isEmpty(), 3000);
        QCOMPARE(login.bodies.first(), QString("Error Message:Redis Error<br>Error Code:102"));
        HttpEntity<TeacherLoginDataEntity> entity;
        // The canned body is plain text, not JSON, so parsing must report failure.
        QVERIFY(!fromJson(login.bodies.first(), entity));
        QVERIFY(m_api.calls().isEmpty());
        StandInClient::setMockHttp(false);
    }

private:
    StandInApi m_api;
    QObject m_receiver;
};

// Supplies a main with a QCoreApplication, giving the network calls an event loop without needing
// a display.
QTEST_GUILESS_MAIN(TestStudentApisTeacher)
#include "test_studentapis_teacher.moc"
