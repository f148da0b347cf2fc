// The lobby's settings dialog: it opens on the Device page; the close choice is written once per
// change and announced once; starting with the desktop session is an XDG autostart entry of the
// role's own; Clear deletes the files of the download folder at every depth, keeps its folders and
// never reaches through a link; a manual upgrade check that got no answer says so.
#include "mgr/upgrademgr.h"
#include "platform/autostart.h"
#include "standin-server/standinapi.h"
#include "support/logcollector.h"
#include "support/standinclient.h"
#include "utility/pathutil.h"
#include "utility/settingsutil.h"
#include "utility/translatelanguage.h"
#include "widget/settingwidget.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

constexpr int kWaitMs = 10000;
const char kQuitKey[] = "quit/info";

bool writeFile(const QString& path, const QByteArray& content = "data")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QStringList boxTexts(const QWidget& dialog)
{
    QStringList texts;
    for (const QMessageBox* box : dialog.findChildren<QMessageBox*>())
        texts << box->text();
    return texts;
}

QString uiText(const char* key)
{
    return Translatelanguage::instance()->getText(QString::fromLatin1(key));
}

} // namespace

class TestSettingWidget : public QObject
{
    Q_OBJECT

    template <typename T> T* child(const SettingWidget& dialog, const char* name)
    {
        return dialog.findChild<T*>(QString::fromLatin1(name));
    }

    void click(const SettingWidget& dialog, const char* button)
    {
        QTest::mouseClick(child<QAbstractButton>(dialog, button), Qt::LeftButton);
    }

    // Where a user clicks a check box or radio button: on its indicator, left of the text.
    static void clickIndicator(QAbstractButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }

private slots:
    void initTestCase()
    {
        LogCollector::install();
        QVERIFY(m_config.isValid());
        // The autostart folder of this test alone.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        m_api = std::make_unique<StandInApi>();
        QVERIFY(StandInClient::start(*m_api, StandInApi::demoStudent()));
    }

    void init()
    {
        m_api->clearFailures();
        SettingsUtil::setValue(QString::fromLatin1(kQuitKey), QString());
        AutoStart::disable(AutoStart::entryName(true));
        AutoStart::disable(AutoStart::entryName(false));
    }

    void opensOnTheDevicePage()
    {
        SettingWidget dialog;
        QCOMPARE(dialog.currentPage(), int(SettingWidget::DevicePage));
        QVERIFY(child<QPushButton>(dialog, "pushButtonDevice")->isChecked());
        QVERIFY(!child<QPushButton>(dialog, "pushButtonAbout")->isChecked());
        // No device known: the names say so.
        QCOMPARE(child<QLabel>(dialog, "labelCamera")->text(), SettingWidget::tr("No device found"));
        dialog.show();
        click(dialog, "pushButtonAbout");
        QCOMPARE(dialog.currentPage(), int(SettingWidget::AboutPage));
        QVERIFY(!child<QPushButton>(dialog, "pushButtonDevice")->isChecked());
        QCOMPARE(child<QLabel>(dialog, "labelVersion")->text(), SettingWidget::tr("version:") + "1.8.1.9");
    }

    // Picking a close choice writes it once and announces it once; the choice already made writes
    // nothing.
    void closeChoiceIsWrittenOnceAndAnnouncedOnce_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("stored");
        QTest::newRow("exit") << "exitRadioButton"
                              << R"({"quit":1,"remember":1})";
        QTest::newRow("minimise") << "minRadioButton"
                                  << R"({"quit":0,"remember":1})";
    }

    void closeChoiceIsWrittenOnceAndAnnouncedOnce()
    {
        QFETCH(QString, radio);
        QFETCH(QString, stored);
        SettingWidget dialog;
        dialog.show();
        QSignalSpy changed(&dialog, &SettingWidget::quitInfoChange);
        click(dialog, "pushButtonSetting");
        // Nothing stored: the page shows what closing the lobby offers first (minimise) and
        // stores nothing until a choice is clicked, the one shown included.
        QVERIFY(child<QRadioButton>(dialog, "minRadioButton")->isChecked());
        // Here there is no tray: the choice names the task bar, where the lobby goes.
        QVERIFY(child<QRadioButton>(dialog, "minRadioButton")->text().contains(QLatin1String("task bar")));
        QVERIFY(!child<QRadioButton>(dialog, "exitRadioButton")->isChecked());
        QVERIFY(SettingsUtil::value(QString::fromLatin1(kQuitKey)).toString().isEmpty());
        QCOMPARE(changed.size(), 0);

        auto* button = dialog.findChild<QRadioButton*>(radio);
        clickIndicator(button);
        QCOMPARE(SettingsUtil::value(QString::fromLatin1(kQuitKey)).toString(), stored);
        QCOMPARE(changed.size(), 1);

        // A second click on the checked button writes nothing: a marker put in meanwhile stays.
        SettingsUtil::setValue(QString::fromLatin1(kQuitKey), QStringLiteral("marker"));
        clickIndicator(button);
        QCOMPARE(SettingsUtil::value(QString::fromLatin1(kQuitKey)).toString(), QStringLiteral("marker"));
        QCOMPARE(changed.size(), 1);

        // Shown again, the page shows the stored choice without writing it.
        SettingsUtil::setValue(QString::fromLatin1(kQuitKey), stored);
        SettingWidget again;
        again.show();
        QSignalSpy changedAgain(&again, &SettingWidget::quitInfoChange);
        QTest::mouseClick(child<QPushButton>(again, "pushButtonSetting"), Qt::LeftButton);
        QVERIFY(again.findChild<QRadioButton*>(radio)->isChecked());
        QCOMPARE(changedAgain.size(), 0);
    }

    // Each program has its own entry; switching one on or off leaves the other's.
    void autostartEntryPerRole_data()
    {
        QTest::addColumn<bool>("student");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("student") << true << "Norvale.desktop";
        QTest::newRow("teacher") << false << "NorvaleTeacher.desktop";
    }

    void autostartEntryPerRole()
    {
        QFETCH(bool, student);
        QFETCH(QString, fileName);
        const QString path = m_config.filePath(QStringLiteral("autostart/") + fileName);
        const QString other = AutoStart::entryName(!student);
        const QString program = QStringLiteral("/opt/nor vale/bin/it's \"100%\" $HOME\\x");
        QVERIFY(AutoStart::enable(other, QStringLiteral("/usr/bin/other")));

        QVERIFY(AutoStart::enable(AutoStart::entryName(student), program));
        QVERIFY(QFile::exists(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray entry = file.readAll();
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        QVERIFY(entry.contains("\nType=Application\n"));
        QCOMPARE(AutoStart::program(AutoStart::entryName(student)), program);

        QVERIFY(AutoStart::disable(AutoStart::entryName(student)));
        QVERIFY(!QFile::exists(path));
        QVERIFY(AutoStart::program(AutoStart::entryName(student)).isEmpty());
        QCOMPARE(AutoStart::program(other), QStringLiteral("/usr/bin/other"));
    }

    // The check box of this (student) program: on writes the entry with this program, off removes
    // it; an entry for another program shows as off until the box replaces it.
    void startupBoxWritesThisProgramsEntry()
    {
        const QString name = AutoStart::entryName(true);
        QVERIFY(AutoStart::enable(name, QStringLiteral("/usr/local/bin/elsewhere")));
        SettingWidget dialog;
        dialog.show();
        click(dialog, "pushButtonSetting");
        auto* box = child<QCheckBox>(dialog, "startCheckBox");
        QVERIFY(!box->isChecked());
        QCOMPARE(AutoStart::program(name), QStringLiteral("/usr/local/bin/elsewhere"));

        clickIndicator(box);
        QCOMPARE(AutoStart::program(name), SettingWidget::programPath());
        SettingWidget again;
        again.show();
        QTest::mouseClick(child<QPushButton>(again, "pushButtonSetting"), Qt::LeftButton);
        QVERIFY(again.findChild<QCheckBox*>("startCheckBox")->isChecked());

        clickIndicator(box);
        QVERIFY(!QFile::exists(AutoStart::entryPath(name)));
    }

    // Clear deletes the files at every depth, keeps every folder, and leaves links and what they
    // point at alone; one box says it is done.
    void clearDeletesFilesKeepsFoldersAndLinks()
    {
        QVERIFY(QDir(PathUtil::getDownloadResourceDir()).removeRecursively());
        const QString folder = PathUtil::getDownloadResourceDir();
        QTemporaryDir outside;
        QVERIFY(writeFile(outside.filePath("keep.mp4")));
        QVERIFY(writeFile(outside.filePath("dir/keep.txt")));
        const QStringList files {"a.mp4", "one/b.mp3", "one/two/c.pdf", "one/two/three/d"};
        for (const QString& file : files)
            QVERIFY(writeFile(folder + "/" + file));
        QVERIFY(QDir().mkpath(folder + "/empty"));
        QVERIFY(QFile::link(outside.filePath("keep.mp4"), folder + "/one/linked.mp4"));
        QVERIFY(QFile::link(outside.filePath("dir"), folder + "/one/linkeddir"));

        SettingWidget dialog;
        dialog.show();
        click(dialog, "pushButtonFile");
        QCOMPARE(child<QLineEdit>(dialog, "lineEditFileName")->text(), folder);
        click(dialog, "pushButtonClear");

        for (const QString& file : files)
            QVERIFY2(!QFile::exists(folder + "/" + file), qPrintable(file));
        for (const char* kept : {"one", "one/two", "one/two/three", "empty"})
            QVERIFY2(QFileInfo(folder + "/" + kept).isDir(), kept);
        QVERIFY(QFileInfo(folder + "/one/linked.mp4").isSymLink());
        QVERIFY(QFileInfo(folder + "/one/linkeddir").isSymLink());
        QVERIFY(QFile::exists(outside.filePath("keep.mp4")));
        QVERIFY(QFile::exists(outside.filePath("dir/keep.txt")));
        QCOMPARE(boxTexts(dialog), QStringList {uiText("allclear")});
    }

    // The manual check answers in a box: the latest version, or that the check failed; a check the
    // lobby started shows nothing here.
    void manualUpgradeCheckSaysWhatHappened_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("key");
        QTest::newRow("no new version") << int(StandInApi::Failure::None) << "alreadylatestversion";
        QTest::newRow("refused") << int(StandInApi::Failure::Refuse) << "checkupgradefailed";
        QTest::newRow("http error") << int(StandInApi::Failure::HttpStatus) << "checkupgradefailed";
        QTest::newRow("unreadable") << int(StandInApi::Failure::NotJson) << "checkupgradefailed";
    }

    void manualUpgradeCheckSaysWhatHappened()
    {
        QFETCH(int, failure);
        QFETCH(QString, key);
        if (failure != int(StandInApi::Failure::None))
            m_api->setFailure("/Public/norvaleVersion", StandInApi::Failure(failure), 500, "down");
        QWidget lobby;
        UpgradeMgr::instance()->setPromptWidget(&lobby);
        SettingWidget dialog;
        dialog.show();
        click(dialog, "pushButtonAbout");

        // The lobby's own check.
        QSignalSpy answered(UpgradeMgr::instance(), &UpgradeMgr::signal_on_no_new_version);
        UpgradeMgr::instance()->goCheck();
        QVERIFY(answered.wait(kWaitMs));
        QVERIFY(boxTexts(dialog).isEmpty());

        click(dialog, "pushButtonChecChecUpgrade");
        QVERIFY(answered.wait(kWaitMs));
        QCOMPARE(boxTexts(dialog), QStringList {uiText(key.toLatin1().constData())});
        dialog.close();
        QVERIFY(UpgradeMgr::instance()->getPromptWidget() == nullptr);
    }

private:
    QTemporaryDir m_config;
    std::unique_ptr<StandInApi> m_api;
};

QTEST_MAIN(TestSettingWidget)
#include "test_settingwidget.moc"
