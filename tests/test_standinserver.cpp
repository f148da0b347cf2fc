// The stand-in operator API as its own program: it starts, names its origin and demo accounts,
// writes the client's environment lines, answers the client, takes failure switches over HTTP, and
// serves courseware that Poppler opens.
#include "biz/httpapi/entity/httpentity.h"
#include "biz/httpapi/entity/loginentity.h"
#include "biz/httpapi/entity/teacherlobbyentity.h"
#include "biz/httpapi/studentapis.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/http/httpmgr.h"
#include "mgr/http/networkreplyholder.h"
#include "mgr/singleton.h"
#include "standin-server/standinapi.h"
#include "standin-server/standinfiles.h"
#include "support/replyrecorder.h"
#include "support/standinclient.h"
#include "support/testsupport.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <poppler-qt5.h>

class TestStandInServer : public QObject
{
    Q_OBJECT

private slots:
    void runsAsItsOwnProgram()
    {
        QTemporaryDir dir;
        const QString envFile = dir.filePath("standin.env");
        QProcess server;
        server.setProgram(TestSupport::programPath("norvale-standin"));
        server.setArguments({"--env-file", envFile, "--fail", "/Public/bannerList=refuse:40001"});
        server.start();
        QVERIFY2(server.waitForStarted(5000), qPrintable(server.errorString()));
        QString origin;
        QString output;
        QElapsedTimer timer;
        timer.start();
        while (!output.contains("demo teacher:") && timer.elapsed() < 10000) {
            server.waitForReadyRead(200);
            output += QString::fromUtf8(server.readAllStandardOutput());
        }
        for (const QString& line : output.split('\n')) {
            if (line.startsWith("origin: "))
                origin = line.mid(8).trimmed();
        }
        QVERIFY2(origin.startsWith("http://127.0.0.1:"), qPrintable(output));
        QVERIFY(output.contains(
            QString("demo student: %1 / %2")
                .arg(StandInApi::demoStudent().username, StandInApi::demoStudent().password)));

        QFile env(envFile);
        QVERIFY(env.open(QIODevice::ReadOnly));
        const QString envText = QString::fromUtf8(env.readAll());
        QVERIFY(envText.contains("NORVALE_SERVER_MAIN_API_ORIGIN=" + origin + "\n"));
        QVERIFY(envText.contains("NORVALE_SERVER_LAN_TEST_ORIGIN=" + origin + "\n"));

        StandInClient::pointAt(origin);
        StudentApis* apis = Singleton<StudentApis>::instance();
        ReplyRecorder login(
            apis->login(&m_receiver, StandInApi::demoStudent().username, StandInApi::demoStudent().password));
        QTRY_VERIFY_WITH_TIMEOUT(login.ended(), 5000);
        QVERIFY2(login.events.contains("success"), qPrintable(login.joined()));
        HttpEntity<StudentLoginDataEntity> me;
        QVERIFY(fromJson(login.bodies.last(), me));
        QCOMPARE(me.data.id, StandInApi::demoStudent().id);
        QVERIFY(!HttpMgr::instance()->getPhpSessionId().isEmpty());

        // Switched on from the command line.
        ReplyRecorder banner(apis->getBannerList(&m_receiver));
        QTRY_VERIFY_WITH_TIMEOUT(banner.ended(), 5000);
        QVERIFY2(banner.joined().contains("failure:40001"), qPrintable(banner.joined()));

        // Switched over HTTP while it runs.
        NetWorkReplyHolder* control = HttpMgr::instance()->post(origin + "/standin/failure",
            {{"endpoint", "/PcClass/classInfo"}, {"kind", "refuse"}, {"code", "20009"}, {"times", "1"}},
            5000);
        ReplyRecorder controlRecorder(control);
        QTRY_VERIFY_WITH_TIMEOUT(controlRecorder.ended(), 5000);
        QVERIFY(controlRecorder.events.contains("success"));
        delete control;
        ReplyRecorder refused(apis->getClassInfo(&m_receiver, "9001"));
        QTRY_VERIFY_WITH_TIMEOUT(refused.ended(), 5000);
        QVERIFY2(refused.joined().contains("failure:20009"), qPrintable(refused.joined()));
        ReplyRecorder served(apis->getClassInfo(&m_receiver, "9001"));
        QTRY_VERIFY_WITH_TIMEOUT(served.ended(), 5000);
        QVERIFY2(served.events.contains("success"), qPrintable(served.joined()));

        server.terminate();
        QVERIFY(server.waitForFinished(5000));
    }

    // The demo teacher's day holds the demo student's lessons of that day, so both programs meet in
    // one lesson; a day without lessons answers 404, as the operator does.
    void teachersDayIsTheStudentsLessons()
    {
        StandInApi api;
        QVERIFY(api.start());
        StandInClient::pointAt(api.origin());
        StudentApis* apis = Singleton<StudentApis>::instance();
        const QDateTime now = QDateTime::currentDateTime();
        ReplyRecorder today(
            apis->getScheduleByDay(&m_receiver, static_cast<unsigned>(now.toSecsSinceEpoch())));
        QTRY_VERIFY_WITH_TIMEOUT(today.ended(), 5000);
        QVERIFY2(today.events.contains("success"), qPrintable(today.joined()));
        HttpEntity<QList<TeacherClassListEntity>> rows;
        QVERIFY(fromJson(today.bodies.last(), rows));
        QStringList expected;
        for (const StandInApi::Lesson& lesson : api.lessons()) {
            if (QDateTime::fromSecsSinceEpoch(lesson.beginTime).date() == now.date()
                && lesson.studentIds.contains(StandInApi::demoStudent().id))
                expected << lesson.id;
        }
        QStringList listed;
        for (const TeacherClassListEntity& row : rows.data)
            listed << row.id;
        QCOMPARE(listed, expected);
        QVERIFY(listed.contains("9001") || now.time() < QTime(0, 5));

        // Four days ahead the stand-in has no lesson.
        ReplyRecorder empty(
            apis->getScheduleByDay(&m_receiver, static_cast<unsigned>(now.addDays(4).toSecsSinceEpoch())));
        QTRY_VERIFY_WITH_TIMEOUT(empty.ended(), 5000);
        QVERIFY2(empty.joined().contains("failure:404"), qPrintable(empty.joined()));
    }

    void coursewareOpensInPoppler()
    {
        const QByteArray pdf = StandInFiles::coursewarePdf("Unit (3): At the Zoo", 4);
        std::unique_ptr<Poppler::Document> document(Poppler::Document::loadFromData(pdf));
        QVERIFY(document);
        QVERIFY(!document->isLocked());
        QCOMPARE(document->numPages(), 4);
        std::unique_ptr<Poppler::Page> page(document->page(2));
        QVERIFY(page);
        QVERIFY2(page->text(QRectF()).contains("Page 3"), qPrintable(page->text(QRectF())));
        QVERIFY(page->text(QRectF()).contains("Unit (3): At the Zoo"));
    }

    void mediaFilesHaveTheirHeaders()
    {
        const QByteArray wav = StandInFiles::toneWav(1000, 440);
        QVERIFY(wav.startsWith("RIFF"));
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(wav.size(), 44 + 16000 * 2);
        const QImage cover = QImage::fromData(StandInFiles::coverPng(Qt::cyan, Qt::blue, 260, 171), "PNG");
        QCOMPARE(cover.size(), QSize(260, 171));
    }

private:
    QObject m_receiver;
};

QTEST_MAIN(TestStandInServer)
#include "test_standinserver.moc"
