/*
 * Drives the combo box through its inner QComboBox and through its own setters, and spies on the
 * switch signal of the SignalQueueMgr singleton to see which changes are announced. That hub
 * outlives each box, so every test makes its own spy and counts only what is emitted while the spy
 * exists. The log collector, installed once before the tests, lets one of them check the order of
 * messages around a switch.
 */
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "support/logcollector.h"
#include "utility/widget/switchmodecombobox.h"

#include <QComboBox>
#include <QListView>
#include <QSignalSpy>
#include <QtTest>

class TestSwitchModeCombobox : public QObject
{
    Q_OBJECT
private:
    static QComboBox* combo(SwitchModeCombobox& box)
    {
        // The lookup goes by object name and gives null when no child has it, so renaming the
        // inner box breaks the tests that use combo().
        return box.findChild<QComboBox*>(QStringLiteral("comboBoxMode"));
    }

private slots:
    void initTestCase() { LogCollector::install(); }

    void itemsAndNoSwitchAtConstruction()
    {
        // The spy has to be made before the box, or a signal emitted by the constructor would go
        // uncounted.
        QSignalSpy hub(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_switchClassMode);
        SwitchModeCombobox box;
        QCOMPARE(combo(box)->count(), 3);
        QCOMPARE(combo(box)->itemText(0), QStringLiteral("Class mode"));
        QCOMPARE(combo(box)->itemText(1), QStringLiteral("Award mode"));
        QCOMPARE(combo(box)->itemText(2), QStringLiteral("Full mode"));
        QVERIFY(qobject_cast<QListView*>(combo(box)->view()));
        QCOMPARE(box.currentIndex(), 0);
        QCOMPARE(box.size(), QSize(130, 32));
        QCOMPARE(hub.count(), 0); // building the box switches nothing
    }

    void aChoiceGoesThroughTheHub()
    {
        SwitchModeCombobox box;
        QSignalSpy hub(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_switchClassMode);
        // Drops what was logged while the box was built, so the search below sees this choice
        // alone.
        LogCollector::clear();
        combo(box)->setCurrentIndex(1); // as the user's choice arrives
        QCOMPARE(hub.count(), 1);
        QCOMPARE(hub.at(0).at(0).toInt(), 1);
        // The index line, the hub's line, then the text line.
        const QStringList lines = LogCollector::lines();
        int index = -1, hubLine = -1, text = -1;
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].endsWith(QLatin1String("selected 1 item")))
                index = i;
            else if (lines[i].endsWith(QLatin1String("signalSwitchMode, mode:1")))
                hubLine = i;
            else if (lines[i].endsWith(QLatin1String("selected Award mode item")))
                text = i;
        }
        // A line not found stays at -1 and fails the chain: with index 0 and no hub line, -1 > 0
        // is false. Only index therefore needs its own test against 0.
        QVERIFY2(index >= 0 && hubLine > index && text > hubLine, qPrintable(lines.join(QLatin1Char('\n'))));

        // The item already shown: nothing.
        combo(box)->setCurrentIndex(1);
        QCOMPARE(hub.count(), 1);
    }

    void setCurrentIndexAnnouncesOnlyAChange()
    {
        SwitchModeCombobox box;
        QSignalSpy hub(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_switchClassMode);
        // Index 0 is already current after construction, so this is the case without a change.
        box.setCurrentIndex(0);
        QCOMPARE(hub.count(), 0);
        box.setCurrentIndex(2);
        QCOMPARE(hub.count(), 1);
        QCOMPARE(hub.at(0).at(0).toInt(), 2);
        QCOMPARE(box.currentIndex(), 2);
        box.setCurrentIndex(2);
        QCOMPARE(hub.count(), 1);
    }

    // A mode without a page: off the list, skipped by the keys, refused by setCurrentIndex.
    void aModeNotOfferedCannotBeChosen()
    {
        SwitchModeCombobox box;
        box.setModeOffered(1, false);
        QVERIFY(!box.isModeOffered(1));
        QVERIFY(box.isModeOffered(0) && box.isModeOffered(2));
        QVERIFY(qobject_cast<QListView*>(combo(box)->view())->isRowHidden(1));
        QSignalSpy hub(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_switchClassMode);
        box.setCurrentIndex(1);
        QCOMPARE(box.currentIndex(), 0);
        QVERIFY(hub.isEmpty());
        box.show();
        // The key starts from row 0 and must step over hidden row 1, landing on 2. The spy also
        // covers the refused call above, so a count of 1 belongs to the key alone.
        QTest::keyClick(combo(box), Qt::Key_Down);
        QCOMPARE(box.currentIndex(), 2);
        QCOMPARE(hub.count(), 1);
        QCOMPARE(hub.at(0).at(0).toInt(), 2);
        box.setModeOffered(1, true);
        QVERIFY(!qobject_cast<QListView*>(combo(box)->view())->isRowHidden(1));
        box.setCurrentIndex(1);
        QCOMPARE(box.currentIndex(), 1);
    }
};

QTEST_MAIN(TestSwitchModeCombobox)
#include "test_switchmodecombobox.moc"
