// The network line chooser against the stand-in operator API: each line's icon follows its answer
// time (strong under 300 ms, weak under 600 ms, bad from 600 ms), a line that never answers keeps the
// no-signal icon; only OK changes the current line; every way out stops the probes and waits for
// their threads before the dialog goes.
#include "biz/httpapi/baseapis.h"
#include "standin-server/standinapi.h"
#include "support/logcollector.h"
#include "support/standinclient.h"
#include "utility/networkingtestthread.h"
#include "widget/netlinksetting.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

namespace {
constexpr int kWaitMs = 10000;
}

class TestNetLinkSetting : public QObject
{
    Q_OBJECT

    static QString iconOf(const NetLinkSetting& dialog, int line)
    {
        return dialog.signalLabel(line)->styleSheet();
    }

private slots:
    void initTestCase()
    {
        LogCollector::install();
        m_api = std::make_unique<StandInApi>();
        QVERIFY(StandInClient::start(*m_api));
    }

    void init()
    {
        m_api->clearFailures();
        BaseApis::setNetLinkType(NETLINK_MAIN);
    }

    // The icon of an answer time: the level the probe measures selects it.
    void iconFollowsTheAnswerTime_data()
    {
        QTest::addColumn<int>("elapsedMs");
        QTest::addColumn<QString>("icon");
        QTest::newRow("299 ms") << 299 << "signalStrong.png";
        QTest::newRow("300 ms") << 300 << "signalWeak.png";
        QTest::newRow("599 ms") << 599 << "signalWeak.png";
        QTest::newRow("600 ms") << 600 << "signalBad.png";
        QTest::newRow("5 s") << 5000 << "signalBad.png";
    }

    void iconFollowsTheAnswerTime()
    {
        QFETCH(int, elapsedMs);
        QFETCH(QString, icon);
        NetLinkSetting dialog;
        for (int line = 0; line < NetLinkSetting::kLines; ++line)
            QVERIFY(iconOf(dialog, line).contains("noSignal.png"));
        dialog.slot_currentNetworkDelay(NETLINK_EU, NetworkingTestThread::delayLevel(elapsedMs));
        QVERIFY2(iconOf(dialog, 2).contains(icon), qPrintable(iconOf(dialog, 2)));
        for (int line : {0, 1, 3})
            QVERIFY(iconOf(dialog, line).contains("noSignal.png"));
        // A line outside the four changes nothing.
        dialog.slot_currentNetworkDelay(NETLINK_TYPE(7), 0);
        QVERIFY(iconOf(dialog, 0).contains("noSignal.png"));
    }

    // Measured for real: lines that answer get an icon, lines that never answer keep none; Cancel
    // (or the close button, or OK) stops every probe and waits for it.
    void probesMeasureAndStopWithTheDialog_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("leave");
        QTest::newRow("answered, cancel") << true << "pushButtonCancel";
        QTest::newRow("silent, close button") << false << "closePushButton";
        QTest::newRow("silent, ok") << false << "pushButton";
    }

    void probesMeasureAndStopWithTheDialog()
    {
        QFETCH(bool, answer);
        QFETCH(QString, leave);
        if (!answer)
            m_api->setFailure("/Public/test", StandInApi::Failure::NeverAnswer);
        auto dialog = std::make_unique<NetLinkSetting>();
        dialog->show();
        dialog->slot_updateNetSignalStrength();
        QList<QPointer<NetworkingTestThread>> probes;
        for (int line = 0; line < NetLinkSetting::kLines; ++line) {
            QVERIFY(dialog->probe(line));
            probes << dialog->probe(line);
        }
        if (answer) {
            for (int line = 0; line < NetLinkSetting::kLines; ++line)
                QTRY_VERIFY_WITH_TIMEOUT(!iconOf(*dialog, line).contains("noSignal.png"), kWaitMs);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(
                m_api->callsTo("/Public/test").size() >= NetLinkSetting::kLines, kWaitMs);
            for (const QPointer<NetworkingTestThread>& probe : probes)
                QVERIFY(probe->isRunning());
        }
        QTest::mouseClick(dialog->findChild<QPushButton*>(leave), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        for (int line = 0; line < NetLinkSetting::kLines; ++line) {
            QVERIFY(!dialog->probe(line));
            QVERIFY(!probes.at(line));
            if (!answer)
                QVERIFY(iconOf(*dialog, line).contains("noSignal.png"));
        }
        dialog.reset();
    }

    // The current line is checked when the dialog opens; OK applies the chosen one, Cancel keeps it.
    void onlyOkChangesTheLine_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QString>("leave");
        QTest::addColumn<int>("after");
        QTest::newRow("ok without a click") << 2 << "radioButton_3"
                                            << ""
                                            << "pushButton" << 2;
        QTest::newRow("ok with line 4") << 0 << "radioButton_1"
                                        << "radioButton_4"
                                        << "pushButton" << 3;
        QTest::newRow("cancel") << 1 << "radioButton_2"
                                << "radioButton_1"
                                << "pushButtonCancel" << 1;
        QTest::newRow("close") << 3 << "radioButton_4"
                               << "radioButton_2"
                               << "closePushButton" << 3;
    }

    void onlyOkChangesTheLine()
    {
        QFETCH(int, current);
        QFETCH(QString, checked);
        QFETCH(QString, pick);
        QFETCH(QString, leave);
        QFETCH(int, after);
        BaseApis::setNetLinkType(NETLINK_TYPE(current));
        NetLinkSetting dialog;
        dialog.show();
        QVERIFY(dialog.findChild<QRadioButton*>(checked)->isChecked());
        if (!pick.isEmpty())
            QTest::mouseClick(dialog.findChild<QRadioButton*>(pick), Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<QPushButton*>(leave), Qt::LeftButton);
        QCOMPARE(int(BaseApis::getNetLinkType()), after);
    }

private:
    std::unique_ptr<StandInApi> m_api;
};

QTEST_MAIN(TestNetLinkSetting)
#include "test_netlinksetting.moc"
