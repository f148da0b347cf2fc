/*
 * Drives the quit dialog by clicking its real buttons, then checks which signals it sends, what
 * text it leaves in the settings, and whether the event loop ends. Each test starts from init(),
 * with an empty stored record and no engine, then builds a Dialog, makes a choice and calls ok()
 * or clicks another button. Tests that expect the program to quit click inside
 * runEventLoopAfter(), whose return value tells a real quit from a timeout. The JSON reader and
 * writer of the record are also tested on their own, without a dialog.
 */
#include "live/liveengine.h"
#include "mgr/languageinternationalization.h"
#include "mgr/zostrovamgr.h"
#include "utility/constants.h"
#include "utility/jsonutil.h"
#include "utility/settingsutil.h"
#include "utility/widget/quitinfo.h"
#include "utility/widget/widgetquit.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtTest>

namespace {

// Shows a WidgetQuit over a visible 600 x 400 parent. The parent is a member and owns the dialog
// as its Qt child, so both go when the struct leaves scope and the dialog must not be deleted by
// hand.
struct Dialog
{
    Dialog()
    {
        parent.resize(600, 400);
        parent.show();
        dialog = new WidgetQuit(&parent);
        dialog->show();
    }
    // Looks a child up by its object name in the form. The callers use the result without a null
    // check, so a renamed widget has to be renamed here as well.
    template <typename T> T* child(const char* name) const
    {
        return dialog->findChild<T*>(QLatin1String(name));
    }
    // click() runs the button's handlers even while the dialog is hidden, so OK can be pressed
    // again after a first press.
    void ok() const { child<QPushButton>("pushButton")->click(); }

    QWidget parent;
    WidgetQuit* dialog = nullptr;
};

// Reads the raw setting rather than going through QuitInfoStore, so the tests compare the exact
// text that was written.
QString storedText()
{
    return SettingsUtil::value(QUIT_INFO_KEY, QString()).toString();
}

// Runs the application's event loop until something asks it to end (or 10 s pass, giving 99).
int runEventLoopAfter(const std::function<void()>& action)
{
    // The zero timer holds the action back until exec() is running. An exit requested before the
    // loop starts would have no effect, and exec() would then wait for the timeout.
    QTimer::singleShot(0, action);
    QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
    return QCoreApplication::exec();
}

} // namespace

class TestWidgetQuit : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row. Settings outlast a single
    // test, so without the reset a remembered choice would leak into the next one.
    void init()
    {
        SettingsUtil::setValue(QUIT_INFO_KEY, QString());
        ZoStrovaMgr::instance()->setEngine(nullptr);
    }

    void readerIsTolerant_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<int>("remember");
        QTest::addColumn<int>("quit");
        // The record starts as remember 7, quit 7.
        QTest::newRow("numbers") << R"({"quit":1,"remember":1})" << true << 1 << 1;
        QTest::newRow("strings") << R"({"remember":"1","quit":"0"})" << true << 1 << 0;
        // A missing key leaves its field alone: remember stays 7 while quit becomes 1.
        QTest::newRow("quit only") << R"({"quit":1})" << true << 7 << 1;
        // A key that is present but holds no number gives 0, not the old 7, and the text still
        // counts as parsed.
        QTest::newRow("not a number") << R"({"quit":"yes"})" << true << 7 << 0;
        QTest::newRow("not json") << "{quit" << false << 7 << 7;
    }

    void readerIsTolerant()
    {
        QFETCH(QString, text);
        QFETCH(bool, parsed);
        QFETCH(int, remember);
        QFETCH(int, quit);
        QuitInfo info;
        // 7 is neither of the values used for a choice, so a field that still holds 7 was not
        // touched by the reader.
        info.remember = 7;
        info.quit = 7;
        QCOMPARE(fromJson(text, info), parsed);
        QCOMPARE(info.remember, remember);
        QCOMPARE(info.quit, quit);
    }

    void writerText()
    {
        QuitInfo info;
        info.remember = 1;
        // The comparison is on the exact text, so key order and spacing count. It also relies on
        // quit being 0 in a fresh QuitInfo.
        QCOMPARE(toJson(info), QStringLiteral(R"({"quit":0,"remember":1})"));
        info.quit = 1;
        QCOMPARE(toJson(info), QStringLiteral(R"({"quit":1,"remember":1})"));
    }

    void formTextsFromTheTextTable()
    {
        Dialog d;
        QVERIFY(d.dialog->windowFlags().testFlag(Qt::Tool));
        QVERIFY(d.dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(d.dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(d.dialog->size(), QSize(358, 201));
        // The student build reads the Chinese texts.
        QCOMPARE(d.child<QRadioButton>("radioButton_2")->text(), QStringLiteral("退出程序"));
        // Here there is no tray: keeping the program running minimises it, and the choice says so.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        QCOMPARE(d.child<QRadioButton>("radioButton")->text(), QStringLiteral("最小化到任务栏，不退出程序"));
        QCOMPARE(d.child<QCheckBox>("checkBox")->text(), QStringLiteral("下次不再提示"));
        QCOMPARE(d.child<QPushButton>("pushButton")->text(), QStringLiteral("确定"));
        QCOMPARE(d.child<QPushButton>("pushButton_2")->text(), QStringLiteral("取消"));
        // Keeping the program running is the preselected choice. Tests that click OK without
        // picking a radio button depend on this when they expect minToTray.
        QVERIFY(d.child<QRadioButton>("radioButton")->isChecked());
    }

    void okWithoutRememberingStoresNothing()
    {
        Dialog d;
        QSignalSpy changed(d.dialog, &WidgetQuit::quitInfoChange);
        QSignalSpy tray(d.dialog, &WidgetQuit::minToTray);
        d.ok();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(tray.count(), 1);
        QVERIFY(storedText().isEmpty());
        QVERIFY(!d.dialog->isVisible());
        QuitInfo info;
        // With nothing stored, read() reports false, which is how a caller learns that no choice
        // was remembered.
        QVERIFY(!QuitInfoStore::read(info));
    }

    void rememberedTrayChoiceIsReadBack()
    {
        Dialog d;
        // Both handlers append to one list because two separate signal spies would give counts but
        // not which signal came first.
        QVector<QString> order;
        QObject::connect(
            d.dialog, &WidgetQuit::quitInfoChange, [&] { order.append(QStringLiteral("change")); });
        QObject::connect(d.dialog, &WidgetQuit::minToTray, [&] { order.append(QStringLiteral("tray")); });
        d.child<QCheckBox>("checkBox")->setChecked(true);
        d.ok();
        QCOMPARE(order, (QVector<QString> {QStringLiteral("change"), QStringLiteral("tray")}));
        QCOMPARE(storedText(), QStringLiteral(R"({"quit":0,"remember":1})"));
        QuitInfo info;
        QVERIFY(QuitInfoStore::read(info));
        QCOMPARE(info.remember, 1);
        QCOMPARE(info.quit, 0);

        // Shown again, it keeps the last choice.
        d.dialog->show();
        QVERIFY(d.child<QCheckBox>("checkBox")->isChecked());
    }

    void rememberedQuitReleasesTheEngineAndEndsTheLoop()
    {
        // Set before the engine is first asked for, so the variable is already in place when the
        // engine loads and starts.
        qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
        LiveEngine* engine = LiveEngine::instance();
        QVERIFY2(engine, qPrintable(LiveEngine::loadError()));
        engine->start();
        QVERIFY(engine->isInitialized());
        ZoStrovaMgr::instance()->setEngine(engine);
        Dialog d;
        QSignalSpy changed(d.dialog, &WidgetQuit::quitInfoChange);
        QSignalSpy tray(d.dialog, &WidgetQuit::minToTray);
        d.child<QRadioButton>("radioButton_2")->setChecked(true);
        d.child<QCheckBox>("checkBox")->setChecked(true);

        QString storedBeforeRelease;
        // The handler runs inside the signal's emission, so it sees the state at that moment: the
        // choice is already stored and the engine is not yet released. Checking after the loop has
        // ended could not prove that order.
        QObject::connect(d.dialog, &WidgetQuit::quitInfoChange, [&] {
            QVERIFY(engine->isInitialized());
            storedBeforeRelease = storedText();
        });
        // 0 means the dialog ended the loop itself; 99 would mean the 10 s limit did.
        QCOMPARE(runEventLoopAfter([&] { d.ok(); }), 0);
        QCOMPARE(storedBeforeRelease, QStringLiteral(R"({"quit":1,"remember":1})"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(tray.count(), 0);
        QVERIFY(!engine->isInitialized());
        // The released engine is forgotten: nothing reaches it any more.
        QVERIFY(!ZoStrovaMgr::instance()->engine());
        QVERIFY(!d.dialog->isVisible());
    }

    void quitWithoutAnEngine()
    {
        Dialog d;
        d.child<QRadioButton>("radioButton_2")->setChecked(true);
        QCOMPARE(runEventLoopAfter([&] { d.ok(); }), 0);
        // Quitting was chosen but the check box was left clear, so the choice is carried out and
        // not stored.
        QVERIFY(storedText().isEmpty());
        // Asked again after the engine was released: still nothing to release, no crash.
        QCOMPARE(runEventLoopAfter([&] { d.ok(); }), 0);
    }

    void cancelAndCloseStoreNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("cancel") << "pushButton_2";
        QTest::newRow("x") << "pushButton_3";
    }

    void cancelAndCloseStoreNothing()
    {
        QFETCH(QString, button);
        Dialog d;
        QSignalSpy changed(d.dialog, &WidgetQuit::quitInfoChange);
        QSignalSpy tray(d.dialog, &WidgetQuit::minToTray);
        QSignalSpy closed(d.dialog, &BaseMainWidget::signal_close);
        // The box is ticked so that an empty record afterwards shows that the button discarded the
        // choice, not that there was nothing to remember.
        d.child<QCheckBox>("checkBox")->setChecked(true);
        // The name comes from the data row as a QString, while child() takes a plain C string,
        // hence the direct lookup.
        d.dialog->findChild<QPushButton*>(button)->click();
        QCOMPARE(changed.count() + tray.count(), 0);
        QCOMPARE(closed.count(), 1);
        QVERIFY(!d.dialog->isVisible());
        QVERIFY(storedText().isEmpty());
    }

    // The header names the dialog in the interface language: the student program's catalogue gives
    // "提示", the source text is "Notice".
    void headerInTheInterfaceLanguage()
    {
        {
            Dialog d;
            QCOMPARE(d.child<QLabel>("label")->text().trimmed(), QStringLiteral("Notice"));
        }
        // Qt Test runs the functions in the order they are declared, so with this test last,
        // init() is called here only after the others are done. The first dialog has to be checked
        // before this call, while the source text still shows.
        LanguageInternationalization::instance()->init();
        Dialog d;
        QCOMPARE(d.child<QLabel>("label")->text().trimmed(), QStringLiteral("提示"));
    }
};

QTEST_MAIN(TestWidgetQuit)
#include "test_widgetquit.moc"
