/*
 * Takes the upgrade path from the version check to the started installer against a local HTTP
 * server. A check asks the server, an offer box appears, and Yes downloads the installer and its
 * ".sig" file, verifies the two against the configured public key and starts the installer, ending
 * the program with code 124. Message boxes are answered by a polling helper, and a marker file
 * shows whether the installer really ran. UpgradeMgr is one shared instance, so init() resets the
 * key, the download directory, the marker and the recorded requests before each test and data row.
 */
#include "biz/httpapi/baseapis.h"
#include "mgr/upgrademgr.h"
#include "standin-server/localhttpserver.h"
#include "support/signingkey.h"
#include "utility/installersignatureutil.h"
#include "utility/pathutil.h"
#include "utility/startupconfig.h"
#include "utility/translatelanguage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

using Result = InstallerSignatureUtil::Result;
// Both enums appear as data columns, which store their values in QVariant.
Q_DECLARE_METATYPE(SigningKey::Type)
Q_DECLARE_METATYPE(InstallerSignatureUtil::Result)

namespace {

const QString kCheckPath = QStringLiteral("/new/NV1/Public/norvaleVersion");

// Settings are passed through the process environment. An empty value removes the variable instead
// of setting it empty, which is how the row without a configured key is made.
void setConfig(const char* key, const QByteArray& value)
{
    const QByteArray name = StartupConfig::environmentName(QLatin1String(key)).toLatin1();
    if (value.isEmpty())
        qunsetenv(name.constData());
    else
        qputenv(name.constData(), value);
}

// needupdate is inserted raw, quotes included, so one function yields both JSON forms: the default
// gives the string "1", while passing 1 without quotes gives a number.
QByteArray offerBody(const QString& installerUrl, const QByteArray& needupdate = "\"1\"")
{
    // Both values go into a single arg() call, so a percent sign in the address is not taken for a
    // placeholder.
    return QStringLiteral(R"({"errorCode":200,"errorMsg":"","data":{"needupdate":%1,"isforce":"0",)"
                          R"("updateInfo":"Faster whiteboard","download":"%2"}})")
        .arg(QString::fromUtf8(needupdate), installerUrl)
        .toUtf8();
}

// Answers every message box that appears with the given button (a function may choose per box) and
// records what was shown.
class BoxAnswerer : public QObject
{
public:
    using Chooser = std::function<QMessageBox::StandardButton(const QMessageBox&)>;

    // Polls every 20 ms. A timer keeps firing inside the nested event loop of a modal box, so
    // boxes get answered even while the code that opened them is blocked.
    explicit BoxAnswerer(Chooser chooser)
        : m_chooser(std::move(chooser))
    {
        connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::poll);
        m_timer.start(20);
    }

    // Both lists grow together: the same index in texts and icons means the same box, in order of
    // appearance.
    QStringList texts;
    QList<QMessageBox::Icon> icons;

private:
    void poll()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            auto* box = qobject_cast<QMessageBox*>(window);
            // A box already answered can still be visible on a later poll, so it is skipped rather
            // than clicked and recorded twice.
            if (!box || !box->isVisible() || m_answered.contains(box))
                continue;
            // Noting the box, its text and its icon comes before the click, since the click may
            // close and destroy it.
            m_answered.append(box);
            texts << box->text();
            icons << box->icon();
            // button() gives null when the box lacks the chosen button. The box is then rejected,
            // so a modal loop cannot hang.
            QAbstractButton* button = box->button(m_chooser(*box));
            if (button)
                button->click();
            else
                box->reject();
        }
    }

    Chooser m_chooser;
    QTimer m_timer;
    // QPointer entries turn null once a box is destroyed, so a later box at the same address is
    // not mistaken for an answered one.
    QList<QPointer<QMessageBox>> m_answered;
};

BoxAnswerer::Chooser always(QMessageBox::StandardButton button)
{
    return [button](const QMessageBox&) { return button; };
}

// Type 0 picks the language by role; the tests compare these texts with those shown in the boxes.
QString text(const char* key)
{
    return Translatelanguage::instance()->getText(QLatin1String(key), 0);
}

} // namespace

class TestUpgradeMgr : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Otherwise closing the last message box could end exec() with code 0, before the 124 or 7
        // that the tests wait for.
        QApplication::setQuitOnLastWindowClosed(false);
        // The order is fixed: the origin is taken from the running server, and the configuration
        // is reloaded after it has been set.
        QVERIFY(m_server.start());
        setConfig("server/main_api_origin", m_server.origin().toUtf8());
        BaseApis::reloadConfiguration();
        QVERIFY(m_key.isValid());
        UpgradeMgr::instance()->init();
        // A missing key gives an empty text, so this makes sure the later comparison of the box
        // text has something to compare.
        QVERIFY(!text("installernotverified").isEmpty());
    }

    void init()
    {
        // Also undoes the keys that the rows for unverified installers put in its place.
        setConfig("upgrade/installer_public_key", m_key.publicKeyPem());
        QDir(PathUtil::getDownloadInstallerDir()).removeRecursively();
        QFile::remove(markerPath());
        m_server.clearRequests();
    }

    void installerSignatureCheck_data()
    {
        QTest::addColumn<SigningKey::Type>("keyType");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<Result>("expected");
        const QList<QPair<const char*, SigningKey::Type>> types {{"rsa", SigningKey::Type::Rsa},
            {"ec", SigningKey::Type::Ec}, {"ed25519", SigningKey::Type::Ed25519}};
        // Each key type gets the same four rows, such as "rsa-valid" and "ec-tampered-file". The
        // fault text tells the test what to alter before verifying; an empty one alters nothing.
        for (const auto& type : types) {
            QTest::addRow("%s-valid", type.first) << type.second << "" << Result::Valid;
            QTest::addRow("%s-base64-valid", type.first) << type.second << "base64" << Result::Valid;
            QTest::addRow("%s-tampered-file", type.first) << type.second << "tampered" << Result::Mismatch;
            QTest::addRow("%s-other-key", type.first) << type.second << "other-key" << Result::Mismatch;
        }
        QTest::newRow("empty-signature") << SigningKey::Type::Ec << "empty-signature" << Result::NoSignature;
        QTest::newRow("garbage-signature")
            << SigningKey::Type::Rsa << "garbage-signature" << Result::Mismatch;
        QTest::newRow("no-key") << SigningKey::Type::Ec << "no-key" << Result::NoKey;
        QTest::newRow("bad-key") << SigningKey::Type::Ec << "bad-key" << Result::BadKey;
        QTest::newRow("missing-file") << SigningKey::Type::Ec << "missing-file" << Result::Unreadable;
    }

    void installerSignatureCheck()
    {
        QFETCH(SigningKey::Type, keyType);
        QFETCH(QString, fault);
        QFETCH(Result, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("installer.run"));
        QByteArray content;
        // 20 fixed bytes plus one to five digits per line make 488,890 bytes in total.
        for (int i = 0; i < 20000; ++i)
            content += "installer byte run " + QByteArray::number(i) + '\n'; // several read chunks
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing writes out buffered bytes, so the signature covers the whole file.
        file.close();

        SigningKey key(keyType);
        QVERIFY(key.isValid());
        QByteArray signature = key.signFile(path);
        QVERIFY(!signature.isEmpty());
        QByteArray publicKey = key.publicKeyPem();
        // The encoded form with a trailing line break has to decode back to the raw signature and
        // verify as before.
        if (fault == QLatin1String("base64"))
            signature = InstallerSignatureUtil::decodeSignature(signature.toBase64() + "\n");
        if (fault == QLatin1String("tampered")) {
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Overwrites one byte at offset 244,445 without changing the length. The content holds
            // no X, so the byte really changes.
            file.seek(content.size() / 2);
            file.write("X");
            file.close();
        }
        // A new key of the same type, so the mismatch comes from the key itself and not from its
        // kind.
        if (fault == QLatin1String("other-key"))
            publicKey = SigningKey(keyType).publicKeyPem();
        if (fault == QLatin1String("empty-signature"))
            signature.clear();
        if (fault == QLatin1String("garbage-signature"))
            signature = QByteArray(256, 'g');
        if (fault == QLatin1String("no-key"))
            publicKey.clear();
        // The PEM frame is intact but its body is no key. That must be told apart from an empty
        // key, which counts as none configured.
        if (fault == QLatin1String("bad-key"))
            publicKey = "-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n";
        // Removed after signing, so the signature and key are good and the file alone is missing.
        if (fault == QLatin1String("missing-file"))
            QVERIFY(QFile::remove(path));
        QCOMPARE(InstallerSignatureUtil::verifyFile(path, signature, publicKey), expected);
    }

    void checkOffersOnlyNeedupdateOne_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("offered");
        // Never fetched, because the box is answered with No.
        const QString url = QStringLiteral("http://127.0.0.1:1/never.sh");
        QTest::newRow("text-1") << offerBody(url) << true;
        QTest::newRow("number-1") << offerBody(url, "1") << true;
        QTest::newRow("text-0") << offerBody(url, "\"0\"") << false;
        // An answer without data, one with an error code and one that is not JSON all count as no
        // new version; none of them opens a box.
        QTest::newRow("data-absent") << QByteArray(R"({"errorCode":200,"errorMsg":""})") << false;
        QTest::newRow("refused") << QByteArray(R"({"errorCode":500,"errorMsg":"busy"})") << false;
        QTest::newRow("not-json") << QByteArray("<html>oops</html>") << false;
    }

    void checkOffersOnlyNeedupdateOne()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, offered);
        m_server.setResponse(kCheckPath, ScriptedResponse::json(body));
        QSignalSpy noNewVersion(UpgradeMgr::instance(), &UpgradeMgr::signal_on_no_new_version);
        QSignalSpy declined(UpgradeMgr::instance(), &UpgradeMgr::signal_on_no_new_version_for_main);
        BoxAnswerer answerer(always(QMessageBox::No));
        UpgradeMgr::instance()->goCheck();
        // A check ends with one of two signals: no version on offer, or an offer declined. Waiting
        // for their sum to reach 1 covers both, and the next lines tell which one came.
        QTRY_COMPARE_WITH_TIMEOUT(noNewVersion.count() + declined.count(), 1, 10000);
        QCOMPARE(declined.count(), offered ? 1 : 0);
        QCOMPARE(answerer.texts.size(), offered ? 1 : 0);
        if (offered)
            QVERIFY(answerer.texts.first().contains(QStringLiteral("Faster whiteboard")));
        const RecordedRequest check = m_server.lastRequest();
        QCOMPARE(check.queryValue(QStringLiteral("type")), QStringLiteral("15"));
        QCOMPARE(check.queryValue(QStringLiteral("version")), QStringLiteral("1.8.1.9"));
        QCOMPARE(m_server.requestCount(), 1); // declining downloads nothing
    }

    void signedInstallerStartsAndEndsWith124()
    {
        const QString url = serveInstaller(QStringLiteral("/files/good/installer.sh"), Signature::Valid);
        m_server.setResponse(kCheckPath, ScriptedResponse::json(offerBody(url)));
        BoxAnswerer answerer(always(QMessageBox::Yes));
        // Starts the check from inside exec(): an exit() called before the loop runs has no effect
        // and would be lost.
        QTimer::singleShot(0, UpgradeMgr::instance(), &UpgradeMgr::goCheck);
        QTimer::singleShot(30000, [] { QCoreApplication::exit(-1); }); // bound if it never ends
        const int exitCode = QCoreApplication::exec();
        QCOMPARE(exitCode, 124);
        // The installer is a separate process and may write its marker after this program's loop
        // has ended, so the marker is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(markerPath()), 10000);
        QCOMPARE(answerer.texts.size(), 1); // the offer only
        QCOMPARE(m_server.requestCount(QStringLiteral("/files/good/installer.sh.sig")), 1);
    }

    void unverifiedInstallerNeverStarts_data()
    {
        // Passed as int because the private enum is not registered as a metatype.
        QTest::addColumn<int>("signature");
        QTest::addColumn<QByteArray>("configuredKey"); // "own": the test key
        // The download stays when the signature file answers 404 or no key is configured. The
        // other rows, an empty signature among them, expect it to be deleted.
        QTest::addColumn<bool>("installerKept");
        QTest::newRow("tampered") << int(Signature::OfOtherContent) << QByteArray("own") << false;
        QTest::newRow("signature-missing") << int(Signature::Missing) << QByteArray("own") << true;
        QTest::newRow("signature-empty") << int(Signature::Empty) << QByteArray("own") << false;
        // The signature is genuine, but the configured key belongs to someone else.
        QTest::newRow("other-operator-key")
            << int(Signature::Valid) << SigningKey(SigningKey::Type::Ec).publicKeyPem() << false;
        QTest::newRow("no-key-configured") << int(Signature::Valid) << QByteArray() << true;
    }

    void unverifiedInstallerNeverStarts()
    {
        QFETCH(int, signature);
        QFETCH(QByteArray, configuredKey);
        QFETCH(bool, installerKept);
        setConfig(
            "upgrade/installer_public_key", configuredKey == "own" ? m_key.publicKeyPem() : configuredKey);
        // The row's name becomes part of the path, so each row downloads from its own address.
        const QString path
            = QStringLiteral("/files/%1/installer.sh").arg(QLatin1String(QTest::currentDataTag()));
        const QString url = serveInstaller(path, static_cast<Signature>(signature));
        m_server.setResponse(kCheckPath, ScriptedResponse::json(offerBody(url)));
        QSignalSpy rejected(UpgradeMgr::instance(), &UpgradeMgr::signal_on_installer_rejected);
        // The offer has a Yes button and gets Yes; the error box has none and gets Ok.
        BoxAnswerer answerer([](const QMessageBox& box) {
            return box.standardButtons().testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
        UpgradeMgr::instance()->goCheck();
        QTRY_COMPARE_WITH_TIMEOUT(rejected.count(), 1, 10000);
        // Two boxes in all: the offer, then the error. The rejection signal and the second box
        // need not come together, so each has its own wait.
        QTRY_COMPARE_WITH_TIMEOUT(answerer.texts.size(), 2, 10000);
        QCOMPARE(answerer.texts.at(1), text("installernotverified"));
        QCOMPARE(answerer.icons.at(1), QMessageBox::Critical);
        QTest::qWait(300); // a started script would have written its marker by now
        QVERIFY(!QFileInfo::exists(markerPath()));
        // init() emptied this directory, so a file found here comes from this row.
        const QStringList stored = QDir(PathUtil::getDownloadInstallerDir()).entryList(QDir::Files);
        QCOMPARE(stored.size(), installerKept ? 1 : 0);
    }

    void installerThatCannotStartDoesNotEndTheProgram()
    {
        const QString path = QStringLiteral("/files/notaprogram/installer.bin");
        // Signed properly, so verification passes and starting the file is the step that fails.
        const QByteArray content = "plain text, neither a script nor a program\n";
        m_server.setResponse(path, ScriptedResponse::text(content, 200, "application/octet-stream"));
        m_server.setResponse(path + QStringLiteral(".sig"),
            ScriptedResponse::text(m_key.sign(content), 200, "application/octet-stream"));
        m_server.setResponse(kCheckPath, ScriptedResponse::json(offerBody(m_server.url(path))));
        BoxAnswerer answerer([](const QMessageBox& box) {
            return box.standardButtons().testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
        QSignalSpy rejected(UpgradeMgr::instance(), &UpgradeMgr::signal_on_installer_rejected);
        // Ends the loop with 7 half a second after the rejection. That leaves time for the error
        // box to be answered, and for a mistaken exit with 124 to come first and be noticed.
        connect(UpgradeMgr::instance(), &UpgradeMgr::signal_on_installer_rejected, this,
            [] { QTimer::singleShot(500, [] { QCoreApplication::exit(7); }); });
        QTimer::singleShot(0, UpgradeMgr::instance(), &UpgradeMgr::goCheck);
        QTimer::singleShot(30000, [] { QCoreApplication::exit(-1); });
        QCOMPARE(QCoreApplication::exec(), 7); // 124 would mean it ended the program anyway
        // The connection would otherwise outlive this test and call exit() on rejections in
        // others.
        disconnect(UpgradeMgr::instance(), &UpgradeMgr::signal_on_installer_rejected, this, nullptr);
        QCOMPARE(rejected.count(), 1);
        QCOMPARE(answerer.texts.size(), 2);
        QCOMPARE(answerer.texts.at(1), text("installerstartfailed"));
    }

    void cancelDuringDownloadAbortsWithoutRetry()
    {
        const QString path = QStringLiteral("/files/slow/installer.sh");
        // 400,000 bytes in pieces of 4,000 are 100 pieces, one every 50 ms, which leaves time to
        // cancel midway.
        m_server.setResponse(path, ScriptedResponse::ofSize(400000).withPieces(4000, 50)); // about 5 s
        m_server.setResponse(kCheckPath, ScriptedResponse::json(offerBody(m_server.url(path))));
        BoxAnswerer answerer(always(QMessageBox::Yes));
        UpgradeMgr::instance()->goCheck();
        QProgressDialog* dialog = nullptr;
        // The search sits inside the condition, so it is repeated on each poll until the dialog
        // appears.
        QTRY_VERIFY_WITH_TIMEOUT((dialog = findProgressDialog()) != nullptr, 10000);
        // Progress above zero proves that data had arrived, so the cancel hits a running download.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->value() > 0, 10000);
        QPushButton* cancelButton = dialog->findChild<QPushButton*>();
        QVERIFY(cancelButton);
        QCOMPARE(cancelButton->text(), text("cancel"));
        cancelButton->click();
        // Looks for the dialog afresh, as the old pointer may be dangling after the click.
        QTRY_VERIFY_WITH_TIMEOUT(!findProgressDialog(), 5000);
        // The partly written file has to go as well.
        QTRY_COMPARE_WITH_TIMEOUT(
            QDir(PathUtil::getDownloadInstallerDir()).entryList(QDir::Files), QStringList(), 5000);
        QTest::qWait(300);
        QCOMPARE(answerer.texts.size(), 1); // no retry box after a cancel
        QCOMPARE(m_server.requestCount(path + QStringLiteral(".sig")), 0);
    }

    void failedDownloadRetriesOnYesAndStopsOnNo()
    {
        const QString path = QStringLiteral("/files/gone/installer.sh");
        m_server.setResponse(path, ScriptedResponse::text("not here", 404));
        m_server.setResponse(kCheckPath, ScriptedResponse::json(offerBody(m_server.url(path))));
        int retryBoxes = 0;
        BoxAnswerer answerer([&retryBoxes](const QMessageBox& box) {
            // The icon tells the boxes apart: the failure box is critical, the offer is not.
            if (box.icon() != QMessageBox::Critical)
                return QMessageBox::Yes; // the offer
            // Yes to the first failure and No to the second: the download is requested, fails, is
            // requested again, fails again and stops, which makes two requests.
            return ++retryBoxes == 1 ? QMessageBox::Yes : QMessageBox::No;
        });
        UpgradeMgr::instance()->goCheck();
        QTRY_COMPARE_WITH_TIMEOUT(retryBoxes, 2, 10000);
        QCOMPARE(m_server.requestCount(path), 2); // the same address again after Yes
        QCOMPARE(answerer.texts.at(1), text("downloadingfailedtoretry"));
        // Time for a third request, which must not come after No.
        QTest::qWait(300);
        QCOMPARE(m_server.requestCount(path), 2);
        QVERIFY(!findProgressDialog());
    }

    void secondCheckAbortsTheFirst()
    {
        int served = 0;
        const QString url = QStringLiteral("http://127.0.0.1:1/never.sh");
        m_server.route("GET", kCheckPath, [&served, url](const RecordedRequest&) {
            ++served;
            if (served == 1)
                return ScriptedResponse::json(offerBody(url)).withDelay(800); // would offer
            return ScriptedResponse::json(offerBody(url, "\"0\""));
        });
        QSignalSpy noNewVersion(UpgradeMgr::instance(), &UpgradeMgr::signal_on_no_new_version);
        BoxAnswerer answerer(always(QMessageBox::No));
        UpgradeMgr::instance()->goCheck();
        // The second check waits until the server has taken the first. Otherwise it might receive
        // the delayed offer meant for the first one.
        QTRY_COMPARE_WITH_TIMEOUT(served, 1, 5000);
        UpgradeMgr::instance()->goCheck();
        QTRY_COMPARE_WITH_TIMEOUT(noNewVersion.count(), 1, 5000);
        QTest::qWait(1200); // past the first answer's delay
        QCOMPARE(noNewVersion.count(), 1);
        QVERIFY(answerer.texts.isEmpty());
        // The handler refers to the local counter, so it must not stay behind once the test
        // returns.
        m_server.removeRoute(kCheckPath);
    }

    void promptWidgetIsClearedOnlyByItsOwner()
    {
        QWidget lobby;
        QWidget settings;
        UpgradeMgr::instance()->setPromptWidget(&lobby);
        // Clearing with a widget other than the current one is ignored, so a page that closes late
        // cannot take the place from its successor.
        UpgradeMgr::instance()->clearPromptWidget(&settings);
        QCOMPARE(UpgradeMgr::instance()->getPromptWidget(), &lobby);
        // Also leaves the shared manager without a pointer to a widget that dies with this test.
        UpgradeMgr::instance()->clearPromptWidget(&lobby);
        QCOMPARE(UpgradeMgr::instance()->getPromptWidget(), nullptr);
    }

private:
    // What the server offers beside the installer: a matching signature, one made for different
    // content, a 404 answer, or a successful but empty answer.
    enum class Signature
    {
        Valid,
        OfOtherContent,
        Missing,
        Empty,
    };

    // Kept apart from the download directory, so counting stored installers never includes it.
    QString markerPath() const { return m_scratch.filePath(QStringLiteral("installer-ran")); }

    // Serves a shell script that leaves a marker when it runs, and its signature beside it.
    QString serveInstaller(const QString& path, Signature signature)
    {
        // Single quotes keep a path with spaces in one piece. The path in the closing comment
        // makes each script's content, and so its signature, differ.
        const QByteArray script = "#!/bin/sh\necho started > '" + QFile::encodeName(markerPath()) + "'\n# "
            + path.toUtf8() + "\n";
        m_server.setResponse(path, ScriptedResponse::text(script, 200, "application/octet-stream"));
        const QString sigPath = path + QStringLiteral(".sig");
        switch (signature) {
        case Signature::Valid:
            m_server.setResponse(
                sigPath, ScriptedResponse::text(m_key.sign(script), 200, "application/octet-stream"));
            break;
        case Signature::OfOtherContent:
            // A well-formed signature from the right key, made over different bytes, so the
            // content is what fails to match.
            m_server.setResponse(sigPath,
                ScriptedResponse::text(m_key.sign(script + "tampered"), 200, "application/octet-stream"));
            break;
        case Signature::Missing:
            m_server.setResponse(sigPath, ScriptedResponse::text("no such file", 404));
            break;
        case Signature::Empty:
            m_server.setResponse(sigPath, ScriptedResponse::text("", 200, "application/octet-stream"));
            break;
        }
        return m_server.url(path);
    }

    static QProgressDialog* findProgressDialog()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            auto* dialog = qobject_cast<QProgressDialog*>(window);
            // Hidden dialogs are passed over, as a closed one may exist for a while before it is
            // deleted.
            if (dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    LocalHttpServer m_server;
    // One key for the whole run: init() publishes its public half as the configured key, and the
    // served scripts are signed with it.
    SigningKey m_key {SigningKey::Type::Ec};
    QTemporaryDir m_scratch;
};

QTEST_MAIN(TestUpgradeMgr)
#include "test_upgrademgr.moc"
