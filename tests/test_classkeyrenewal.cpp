// The lesson's channel keys renewed through the stand-in operator API without a class page: what a
// renewal asks, the keys it hands back, the failures it reports, and a renewal asked for while
// another runs.

#include "biz/httpapi/entity/classinfoentity.h"
#include "mgr/http/httpmgr.h"
#include "session/classkeyrenewal.h"
#include "standin-server/standinapi.h"
#include "support/standinclient.h"
#include "support/testsupport.h"

#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(StandInApi::Failure)

namespace {
const QString kUid = StandInApi::demoStudent().id; // signed in; a student of the first lesson
constexpr int kWait = 10000;
const QString kEndpoint = QStringLiteral("/PcClass/updateSdkSig");

AgoraInfo oldKeys()
{
    AgoraInfo keys;
    keys.sig_key = QStringLiteral("sig-old");
    keys.media_key = QStringLiteral("media-old");
    keys.record_key = QStringLiteral("record-old");
    keys.expired_time = 60;
    return keys;
}
} // namespace

class TestClassKeyRenewal : public QObject
{
    Q_OBJECT
private:
    StandInApi m_api;
    QString m_classId;

private slots:
    void initTestCase()
    {
        QVERIFY(TestSupport::resetUserFolders());
        HttpMgr::instance()->init();
        QVERIFY(StandInClient::start(m_api, StandInApi::demoStudent()));
        m_classId = m_api.lessons().first().id;
    }

    void cleanup()
    {
        m_api.clearFailures();
        m_api.clearCalls();
    }

    // One renewal against the server's answer: the new keys, or a failure with the server's code.
    void oneRenewal_data()
    {
        QTest::addColumn<StandInApi::Failure>("failure");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("knownLesson");
        QTest::addColumn<int>("failedCode"); // 0: renewed
        QTest::newRow("renewed") << StandInApi::Failure::None << 0 << true << 0;
        QTest::newRow("refused") << StandInApi::Failure::Refuse << 20001 << true << 20001;
        QTest::newRow("unknown lesson")
            << StandInApi::Failure::None << 0 << false << StandInApi::kUnknownClass;
        QTest::newRow("server error") << StandInApi::Failure::HttpStatus << 500 << true << -1;
        QTest::newRow("not json") << StandInApi::Failure::NotJson << 0 << true << -1;
    }
    void oneRenewal()
    {
        QFETCH(StandInApi::Failure, failure);
        QFETCH(int, code);
        QFETCH(bool, knownLesson);
        QFETCH(int, failedCode);
        if (failure != StandInApi::Failure::None)
            m_api.setFailure(kEndpoint, failure, code, QStringLiteral("no"));
        ClassKeyRenewal renewal;
        QList<AgoraInfo> renewed;
        connect(&renewal, &ClassKeyRenewal::signal_renewed, this,
            [&](const AgoraInfo& keys) { renewed << keys; });
        QSignalSpy failed(&renewal, &ClassKeyRenewal::signal_failed);
        const QString classId = knownLesson ? m_classId : QStringLiteral("70000");
        renewal.renew(kUid, classId, oldKeys());
        QVERIFY(renewal.isRunning());
        QTRY_COMPARE_WITH_TIMEOUT(renewed.count() + failed.count(), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!renewal.isRunning(), kWait);

        const RecordedRequest request = m_api.lastCallTo(kEndpoint).request;
        QCOMPARE(request.formValue(QStringLiteral("sid")), kUid);
        QCOMPARE(request.formValue(QStringLiteral("class_id")), classId);
        if (failedCode == 0) {
            QCOMPARE(renewed.count(), 1);
            const AgoraInfo keys = renewed.first();
            QVERIFY2(keys.sig_key.startsWith(QStringLiteral("dummy-sig-key-")), qPrintable(keys.sig_key));
            // The member's own media credential for the lesson, issued to the session that asked.
            QCOMPARE(keys.media_key, m_api.mediaCredential(m_classId, kUid));
            QVERIFY(keys.record_key != oldKeys().record_key);
            return;
        }
        QCOMPARE(failed.count(), 1);
        const auto entity = failed.first().first().value<BaseEntity>();
        if (failedCode > 0)
            QCOMPARE(entity.errorCode, failedCode);
        else
            QVERIFY(entity.errorCode != 200);
    }

    // A renewal asked for while another waits for its answer replaces it: both reach the server
    // (each answered late), and only the second one's answer is heard.
    void aSecondRenewalReplacesTheFirst()
    {
        m_api.setDelay(kEndpoint, 300);
        ClassKeyRenewal renewal;
        QList<AgoraInfo> renewed;
        connect(&renewal, &ClassKeyRenewal::signal_renewed, this,
            [&](const AgoraInfo& keys) { renewed << keys; });
        QSignalSpy failed(&renewal, &ClassKeyRenewal::signal_failed);
        renewal.renew(kUid, m_classId, oldKeys());
        QTRY_COMPARE_WITH_TIMEOUT(m_api.callsTo(kEndpoint).size(), 1, kWait);
        renewal.renew(kUid, m_classId, oldKeys());
        QTRY_COMPARE_WITH_TIMEOUT(renewed.size(), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!renewal.isRunning(), kWait);
        QTest::qWait(600); // the first answer would have come by now
        QCOMPARE(renewed.size(), 1);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(m_api.callsTo(kEndpoint).size(), 2);
    }
};

QTEST_MAIN(TestClassKeyRenewal)
#include "test_classkeyrenewal.moc"
