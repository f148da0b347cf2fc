/*
 * Drives a student's chat panel by keys, clicks and slots, then checks what it shows, what the
 * teacher's panel shows and what the server has stored. initTestCase brings both sides into the
 * lesson once, and the tests share that panel, so rows and stored lines pile up: tests note
 * rowCount first and look at indexes from there. Some expectations rest on the order of the tests,
 * such as the number of stored pictures. Rows are read as JSON, directly here and by command and
 * reply at the peer, and whatever crosses a thread or process is polled for.
 */
#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "session/chatlines.h"
#include "standin-server/localhttpserver.h"
#include "standin-server/standinapi.h"
#include "support/chatrows.h"
#include "support/impeer.h"
#include "support/lessontransports.h"
#include "support/memberlistbuilder.h"
#include "support/messagecapture.h"
#include "support/signedinstudent.h"
#include "support/standinclient.h"
#include "support/testimages.h"
#include "support/testlesson.h"
#include "support/verifiedsender.h"
#include "utility/pathutil.h"
#include "utility/userlist.h"
#include "utility/widget/imageutil.h"
#include "utility/widget/promptmessagewidget.h"
#include "utility/widget/showenlargeimage.h"
#include "utility/widget/widgetscreen.h"
#include "widget/widgetmessage.h"
#include "widget/widgetmessageitemleft.h"
#include "widget/widgetmessageitemright.h"
#include "widget/widgettranslate.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <functional>
#include <memory>

namespace {
const QString kClassId = QStringLiteral("9001");
const QString kSelf = StandInApi::demoStudent().id; // this process's panel, a student
const QString kTeacher = StandInApi::demoTeacher().id; // the chat peer's panel
// These names reach both sides through membersJson, and the rows are expected to show them as the
// sender's name.
const QString kSelfName = QStringLiteral("Mia");
const QString kTeacherName = QStringLiteral("Ms Lane");
// An upper bound, not a delay: the waits that use it end as soon as their condition holds.
constexpr int kWaitMs = 15000;

// An index outside the array gives an empty object, so a missing row shows up as a failed
// comparison of empty values and not as a crash.
QJsonObject row(const QJsonArray& rows, int index)
{
    return rows.at(index).toObject();
}

// The rows of one side whose text (or, for pictures, type) matches.
int countText(const QJsonArray& rows, const QString& side, const QString& text)
{
    // The whole text has to be equal: a row "hello from Mia" does not count for "hello". That lets
    // the tests tell a line shown twice from one that merely contains the same words.
    int count = 0;
    for (const QJsonValue& value : ChatRows::side(rows, side))
        count += value.toObject().value("text").toString() == text ? 1 : 0;
    return count;
}

// Type 2 marks a picture row. A picture that is still loading or was refused counts as well, so
// tests that need the file itself look at the row's "picture" value too.
int countPictures(const QJsonArray& rows, const QString& side)
{
    int count = 0;
    for (const QJsonValue& value : ChatRows::side(rows, side))
        count += value.toObject().value("type").toInt() == 2 ? 1 : 0;
    return count;
}

// The format is passed explicitly, so it does not hang on the file's suffix. One flat colour over
// the whole image lets a single pixel identify the picture later, even after JPEG compression.
bool writePicture(const QString& path, const QColor& colour, const char* format)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, format);
}

// A file that cannot be read gives an invalid colour, whose components read as 0, 0, 0. That is
// far from each colour the tests compare with, so a missing download fails the comparison.
QColor centreColour(const QString& path)
{
    const QImage image(path);
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// Each channel may be off by up to 23, which leaves room for JPEG loss: 230 against 210 passes,
// 230 against 206 does not. The picture colours used together differ by 170 or more in some
// channel, so they cannot be confused.
bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 && qAbs(a.blue() - b.blue()) < 24;
}
// Answers the file dialog once it is open (it runs its own loop) with names typed into its file
// name box in folder; after 5 s without one, closes whatever modal window there is.
void answerFileDialog(const QString& folder, const QString& names)
{
    // Has to be called before the click that opens the dialog, since that click does not return
    // while the dialog is open. The function itself returns at once and the timer fires inside the
    // dialog's loop, so timer and counter live on the heap.
    auto* timer = new QTimer;
    auto* tries = new int(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, folder, names] {
        // Rounds without a file dialog are counted, one each 20 ms: 250 of them make the 5
        // seconds. The 250th falls through with dialog still null and takes the give-up branch.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog && ++*tries < 250)
            return;
        // Stopped first, so that no further round can touch the counter deleted below. The timer
        // itself goes by deleteLater because this code runs inside its own signal.
        timer->stop();
        timer->deleteLater();
        delete tries;
        if (!dialog) {
            // Without this, a modal window of another kind would block the caller's click for
            // good. Closed, it lets the click return, and the test fails on its own checks.
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            return;
        }
        dialog->setDirectory(folder);
        // The object name belongs to the line edit in Qt's own file dialog, so this works with
        // that dialog and not with a native one of the platform.
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(names);
        // Called by name because QFileDialog declares accept protected, and queued so that the
        // dialog closes after this timer round has ended and not in the middle of it.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    timer->start(20);
}
} // namespace

// Two chat panels of one lesson over a real broker and the stand-in API: this process's (a
// student's) and the teacher's in a child process (the chatpeer helper).
class TestChat : public QObject
{
    Q_OBJECT
private:
    // Members are destroyed in reverse order, so the peer process object goes before its home
    // folder, and the panel before the server it talks to.
    StandInApi m_api;
    SignedInStudent m_self;
    QTemporaryDir m_dir;
    QTemporaryDir m_peerHome;
    // Created in initTestCase once this process is signed in and inside the lesson, and destroyed
    // in cleanupTestCase, ahead of the test object itself.
    std::unique_ptr<WidgetMessage> m_panel;
    ImPeer m_peer {QStringLiteral("chatpeer")};
    // The id of the last "rows" request. peerRows raises it for each request and accepts only the
    // answer that carries the same id, so a late answer to an earlier request is not taken for the
    // present state.
    int m_rowsId = 0;

    QString avatarUrl(const QString& uid) const { return m_api.origin() + "/files/avatar/" + uid + ".png"; }

    // One list feeds both sides: initTestCase turns it into this process's member list and sends
    // it to the peer unchanged, so both panels know the same names and pictures. In this list type
    // 2 is the teacher and 1 the student.
    QJsonArray membersJson() const
    {
        return QJsonArray {QJsonObject {{"uid", kTeacher}, {"type", 2}, {"nickname", kTeacherName},
                               {"pic", avatarUrl(kTeacher)}},
            QJsonObject {{"uid", kSelf}, {"type", 1}, {"nickname", kSelfName}, {"pic", avatarUrl(kSelf)}}};
    }

    QJsonArray rowsHere() const { return ChatRows::describe(m_panel.get()); }

    // The chat lines this process stored on the server (the peer stores its own there too).
    QList<QJsonObject> savedHere() const
    {
        QList<QJsonObject> own;
        for (const QJsonObject& chat : m_api.savedChats()) {
            if (chat.value("user_id").toString() == kSelf)
                own.append(chat);
        }
        return own;
    }
    // The type is compared as text: in the tests "1" stands for text lines and "2" for pictures.
    // The order of the stored lines is kept, which threePicturesUploadedAtOnceKeepTheirOwnFiles
    // needs to skip the picture stored before its own.
    QList<QJsonObject> savedHere(const QString& msgType) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject& chat : savedHere()) {
            if (chat.value("msg_type").toString() == msgType)
                found.append(chat);
        }
        return found;
    }
    bool savedHereWithContent(const QString& content) const
    {
        for (const QJsonObject& chat : savedHere()) {
            if (chat.value("content").toString() == content)
                return true;
        }
        return false;
    }

    // The peer's rows, once `holds` says they are as expected (or the last seen at the time-out).
    QJsonArray peerRows(const std::function<bool(const QJsonArray&)>& holds)
    {
        // The deadline is looked at only between rounds, so at least one request always goes out,
        // and a call may last longer than kWaitMs by one wait for an answer. Because the rows also
        // come back after a time-out, callers check the result again instead of relying on the
        // wait.
        QDeadlineTimer deadline(kWaitMs);
        QJsonArray rows;
        do {
            const int id = ++m_rowsId;
            m_peer.send(ImPeer::command(QStringLiteral("rows"), {{"id", id}}));
            rows = m_peer
                       .waitFor(QStringLiteral("rows"), 5000,
                           [id](const ImPeer::Event& e) { return e.args.at(0).toInt() == id; })
                       .args.at(1)
                       .toArray();
            if (holds(rows))
                break;
            QTest::qWait(50);
        } while (!deadline.hasExpired());
        return rows;
    }

    // Types text into this panel's box and sends it with Enter.
    void sendHere(const QString& text)
    {
        // Works only while Return sends, so a test that switches to Ctrl+Enter has to switch back.
        // setPlainText replaces whatever an earlier test left in the box. When no other rows are
        // waiting, the new row is there on return, and many tests read it without a wait.
        m_panel->textEdit()->setPlainText(text);
        QTest::keyClick(m_panel->textEdit(), Qt::Key_Return);
    }

    // Choosing a mode also has to close the menu, even if that mode was already set. A check that
    // fails in here leaves only this helper: the test is marked as failed, but its caller goes on.
    void chooseSendMode(bool ctrlEnter)
    {
        QTest::mouseClick(m_panel->findChild<QPushButton*>(QStringLiteral("btnMenu")), Qt::LeftButton);
        QVERIFY(m_panel->isSendModeMenuVisible());
        auto* radio = m_panel->findChild<QRadioButton*>(
            ctrlEnter ? QStringLiteral("radioButtonCtrlEnter") : QStringLiteral("radioButtonEnter"));
        radio->click();
        QCOMPARE(m_panel->isCtrlEnterMode(), ctrlEnter);
        QVERIFY(!m_panel->isSendModeMenuVisible());
    }

    // Gives null when the row at that index is not one of this side's own, so tests check the
    // pointer before they use it.
    WidgetMessageItemRight* rightRowAt(int index) const
    {
        return qobject_cast<WidgetMessageItemRight*>(m_panel->rowAt(index));
    }

private slots:
    // Each step needs the one before: accounts exist in the broker before anyone connects, the
    // member list is filled and the transports are in the lesson before the panel is given that
    // lesson, and the teacher's process joins last, when this side can already receive.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid() && m_peerHome.isValid());
        QVERIFY(StandInClient::start(m_api, StandInApi::demoStudent()));
        QString error;
        // The broker gets this student under two names, the bare uid and the one
        // MqttImSdk::userNameFor makes of it, and the teacher through ImPeer::admit.
        m_self.broker().addUser(kSelf, QStringLiteral("key"));
        m_self.broker().addUser(MqttImSdk::userNameFor(kSelf), QStringLiteral("session"));
        ImPeer::admit(m_self.broker(), kTeacher);
        QVERIFY2(m_self.start(kSelf, kClassId, &error), qPrintable(error));

        // Built from the same JSON that the peer is sent further down. own() is called right after
        // this student's entry is added, and for no other member.
        MemberListBuilder lesson;
        for (const QJsonValue& value : membersJson()) {
            const QJsonObject member = value.toObject();
            UserInfo info;
            info.uid = member.value("uid").toString();
            info.nickname = member.value("nickname").toString();
            info.pic = member.value("pic").toString();
            info.userType = member.value("type").toInt();
            lesson.member(info);
            if (info.uid == kSelf)
                lesson.own();
        }
        UserList* members = lesson.fill();

        // This helper ends with the slot, while the tests that follow still need both transports
        // to be inside the lesson.
        LessonTransports transports(kClassId, kSelf);
        QVERIFY2(transports.enter(LessonTransports::Both, kWaitMs), qPrintable(transports.error()));

        // Has to be shown and exposed before any test starts, as the tests send real key and mouse
        // events to it and measure its layout.
        m_panel = std::make_unique<WidgetMessage>();
        m_panel->resize(280, 600);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
        m_panel->setLesson(testLesson(kClassId, kSelf, false, members));

        // The peer keeps its downloads in a home of its own.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString home = m_peerHome.path();
        // The XDG variables are set along with HOME because one inherited from this process's
        // environment would take precedence over a folder derived from HOME.
        environment.insert("HOME", home);
        environment.insert("XDG_CONFIG_HOME", home + "/.config");
        environment.insert("XDG_DATA_HOME", home + "/.local/share");
        environment.insert("XDG_CACHE_HOME", home + "/.cache");
        QVERIFY2(m_peer.start(environment), qPrintable(m_peer.errors()));
        const StandInApi::Account& teacher = StandInApi::demoTeacher();
        // The peer is led through the same stages as this side: sign in, member list, lesson,
        // panel. The waits between them keep a command from overtaking the stage it builds on.
        m_peer.send(ImPeer::command(QStringLiteral("signIn"),
            {{"username", teacher.username}, {"password", teacher.password}, {"teacher", true}}));
        // An empty event name counts as no answer. The peer's own error output is then printed, as
        // the reason lies in the other process.
        QVERIFY2(!m_peer.waitFor(QStringLiteral("signedIn")).name.isEmpty(), qPrintable(m_peer.errors()));
        m_peer.send(ImPeer::command(
            QStringLiteral("user"), {{"uid", kTeacher}, {"classId", kClassId}, {"members", membersJson()}}));
        QVERIFY2(m_peer.enterLesson(kTeacher, kClassId), qPrintable(m_peer.errors().right(2000)));
        m_peer.send(ImPeer::command(QStringLiteral("panel")));
        QVERIFY(!m_peer.waitFor(QStringLiteral("panel.ready")).name.isEmpty());
    }

    // The peer stops first, so nothing new arrives while this side is taken down. The panel goes
    // before the MQTT singleton is shut down, and while the application object still exists.
    void cleanupTestCase()
    {
        m_peer.stop();
        m_panel.reset();
        Singleton<MqttImSdk>::instance()->destory();
    }

    // The rows follow one rule: a key sends exactly when the state of Ctrl matches the mode. Enter
    // mode sends without Ctrl, Ctrl mode sends with it, and Shift changes neither. The keypad's
    // Enter is a key code of its own and has to behave like Return.
    void enterAndCtrlEnterSendOrBreakTheLine_data()
    {
        QTest::addColumn<bool>("ctrlEnterMode");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("sends");
        QTest::newRow("enter-mode/Enter") << false << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("enter-mode/keypad-Enter")
            << false << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::newRow("enter-mode/Shift+Enter")
            << false << int(Qt::Key_Return) << int(Qt::ShiftModifier) << true;
        QTest::newRow("enter-mode/Ctrl+Enter")
            << false << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
        QTest::newRow("ctrl-mode/Enter") << true << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
        QTest::newRow("ctrl-mode/Shift+Enter")
            << true << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false;
        QTest::newRow("ctrl-mode/Ctrl+Enter")
            << true << int(Qt::Key_Return) << int(Qt::ControlModifier) << true;
        QTest::newRow("ctrl-mode/Ctrl+Shift+Enter")
            << true << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::ShiftModifier) << true;
    }

    void enterAndCtrlEnterSendOrBreakTheLine()
    {
        QFETCH(bool, ctrlEnterMode);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, sends);
        chooseSendMode(ctrlEnterMode);
        const int rowsBefore = m_panel->rowCount();
        // The row's tag makes the text unique, for example "keys ctrl-mode/Enter", so the search
        // through the stored lines cannot be satisfied by an earlier row.
        const QString text = QStringLiteral("keys %1").arg(QTest::currentDataTag());
        m_panel->textEdit()->setPlainText(text);
        QTest::keyClick(m_panel->textEdit(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (sends) {
            // Checked without a wait: the row is added and the box emptied while the key is
            // handled. Only the storing on the server takes a request and is waited for.
            QCOMPARE(m_panel->rowCount(), rowsBefore + 1);
            QCOMPARE(row(rowsHere(), rowsBefore).value("text").toString(), text);
            QVERIFY(m_panel->textEdit()->toPlainText().isEmpty());
            QTRY_VERIFY_WITH_TIMEOUT(savedHereWithContent(text), kWaitMs);
        } else {
            QCOMPARE(m_panel->rowCount(), rowsBefore);
            // setPlainText leaves the cursor at the start of the text, yet the break is expected
            // behind the last word, so inserting it at that starting place would fail here.
            QCOMPARE(m_panel->textEdit()->toPlainText(), text + "\n");
            m_panel->textEdit()->clear();
        }
        // Back to Enter mode, which sendHere relies on in the tests that follow.
        chooseSendMode(false);
    }

    // Only a truly empty box is refused. Blanks count as text and are not trimmed: two spaces go
    // in, and a row with exactly two spaces comes out.
    void anEmptyBoxSendsNothingButBlanksGoOutUnchanged()
    {
        const int rowsBefore = m_panel->rowCount();
        m_panel->textEdit()->clear();
        m_panel->slot_send();
        QCOMPARE(m_panel->rowCount(), rowsBefore);
        sendHere(QStringLiteral("  "));
        QCOMPARE(m_panel->rowCount(), rowsBefore + 1);
        QCOMPARE(row(rowsHere(), rowsBefore).value("text").toString(), QStringLiteral("  "));
    }

    void aTextAndAPictureFromEachSideAppearOnceAtTheOther()
    {
        const QString peerPicture = m_dir.filePath(QStringLiteral("teacher.png"));
        QVERIFY(writePicture(peerPicture, QColor(220, 40, 40), "PNG"));
        m_peer.send(ImPeer::command(QStringLiteral("type"), {{"text", "hello from the teacher"}}));
        m_peer.send(ImPeer::command(QStringLiteral("picture"), {{"path", peerPicture}}));
        // Here: one text row with the member list's name, one picture row that downloads the picture.
        QTRY_VERIFY_WITH_TIMEOUT(countText(rowsHere(), "left", "hello from the teacher") == 1
                && countPictures(rowsHere(), "left") == 1
                && !row(ChatRows::side(rowsHere(), "left"), 1).value("picture").toString().startsWith("http"),
            kWaitMs);
        // Indexes 0 and 1 hold because the earlier tests add rows on the right side only: these
        // are the first two on the left, in the order in which the teacher sent them.
        const QJsonArray left = ChatRows::side(rowsHere(), "left");
        QCOMPARE(row(left, 0).value("name").toString(), kTeacherName);
        QCOMPARE(row(left, 1).value("name").toString(), kTeacherName);
        // A picture row names its web address until the download is done and a local file from
        // then on. Reading the centre of that file shows that the right picture arrived, not
        // merely some picture.
        const QString downloaded = row(left, 1).value("picture").toString();
        QVERIFY(near(centreColour(downloaded), QColor(220, 40, 40)));
        QCOMPARE(row(left, 1).value("height").toInt(), 120);

        // A double click on the thumbnail opens the downloaded picture.
        auto* pictureRow = static_cast<WidgetMessageItemBase*>(m_panel->rowAt(m_panel->rowCount() - 1));
        QTest::mouseDClick(pictureRow->pictureLabel(), Qt::LeftButton);
        // The viewer is looked for among the row's children and closed again, so that it does not
        // stay open while later steps use the panel.
        QTRY_COMPARE_WITH_TIMEOUT(pictureRow->findChildren<ShowEnlargeImage*>().size(), 1, 5000);
        pictureRow->findChildren<ShowEnlargeImage*>().first()->close();

        // From here: the peer's panel shows them once; the lines are stored on the server.
        const QString ownPicture = m_dir.filePath(QStringLiteral("student.png"));
        QVERIFY(writePicture(ownPicture, QColor(40, 60, 220), "PNG"));
        sendHere(QStringLiteral("hello from Mia"));
        m_panel->slot_SendImage(ownPicture);
        // The condition also asks that the last left row no longer names a web address. The
        // picture was sent after the text, so it is that last row, and its file must be downloaded
        // before the colour can be read.
        const QJsonArray atPeer = peerRows([](const QJsonArray& rows) {
            return countText(rows, "left", "hello from Mia") == 1 && countPictures(rows, "left") == 1
                && !row(ChatRows::side(rows, "left"), ChatRows::side(rows, "left").size() - 1)
                        .value("picture")
                        .toString()
                        .startsWith("http");
        });
        QCOMPARE(countText(atPeer, "left", "hello from Mia"), 1);
        QCOMPARE(countPictures(atPeer, "left"), 1);
        const QJsonArray peerLeft = ChatRows::side(atPeer, "left");
        QCOMPARE(row(peerLeft, peerLeft.size() - 1).value("name").toString(), kSelfName);
        // The path lies in the peer's home folder, which this process can open because both run on
        // the same machine. Blue here against red from the teacher would reveal a picture returned
        // to the wrong side.
        QVERIFY(near(centreColour(row(peerLeft, peerLeft.size() - 1).value("picture").toString()),
            QColor(40, 60, 220)));

        QTRY_VERIFY_WITH_TIMEOUT(
            savedHereWithContent("hello from Mia") && savedHere("2").size() == 1, kWaitMs);
        QJsonObject textLine;
        // The key test and the blanks test have stored text lines too, so the line is found by its
        // content. If there is none, the object stays empty and the comparisons below fail.
        for (const QJsonObject& chat : savedHere("1")) {
            if (chat.value("content").toString() == QLatin1String("hello from Mia"))
                textLine = chat;
        }
        // The stored line counts user types differently from the member list: this student is "2"
        // here but type 1 in membersJson. The two numbers are not meant to agree.
        QCOMPARE(textLine.value("user_type").toString(), QStringLiteral("2"));
        QCOMPARE(textLine.value("user_id").toString(), kSelf);
        QCOMPARE(textLine.value("class_id").toString(), kClassId);
        QVERIFY(
            savedHere("2").first().value("content").toString().startsWith(m_api.origin() + "/files/chat/"));

        // Later lines from both sides arrive: the earlier ones were still shown once.
        m_peer.send(ImPeer::command(QStringLiteral("type"), {{"text", "marker from the teacher"}}));
        QTRY_COMPARE_WITH_TIMEOUT(countText(rowsHere(), "left", "marker from the teacher"), 1, kWaitMs);
        QCOMPARE(countText(rowsHere(), "left", "hello from the teacher"), 1);
        QCOMPARE(countPictures(rowsHere(), "left"), 1);
        sendHere(QStringLiteral("marker from Mia"));
        const QJsonArray later = peerRows(
            [](const QJsonArray& rows) { return countText(rows, "left", "marker from Mia") == 1; });
        QCOMPARE(countText(later, "left", "hello from Mia"), 1);
        QCOMPARE(countPictures(later, "left"), 1);
    }

    void threePicturesUploadedAtOnceKeepTheirOwnFiles()
    {
        // Three formats and three colours far apart, so that a file swapped during the parallel
        // uploads shows both in the bytes stored and in the pictures displayed.
        const QVector<QPair<QString, QColor>> files {
            {m_dir.filePath(QStringLiteral("red.png")), QColor(230, 30, 30)},
            {m_dir.filePath(QStringLiteral("green.jpeg")), QColor(30, 200, 30)},
            {m_dir.filePath(QStringLiteral("blue.bmp")), QColor(30, 30, 230)},
        };
        QVERIFY(writePicture(files[0].first, files[0].second, "PNG"));
        QVERIFY(writePicture(files[1].first, files[1].second, "JPEG"));
        QVERIFY(writePicture(files[2].first, files[2].second, "BMP"));
        const int rowsBefore = m_panel->rowCount();
        // The condition accepts any answer, so this is simply the peer's present count. Earlier
        // pictures stay in its panel, and the test looks at the increase.
        const int peerPicturesBefore
            = countPictures(peerRows([](const QJsonArray&) { return true; }), "left");
        // Chosen together in the picture dialog.
        answerFileDialog(m_dir.path(), QStringLiteral("\"red.png\" \"green.jpeg\" \"blue.bmp\""));
        // This click blocks until the dialog closes, and the timer armed just above answers it
        // from within. Names in quotes, parted by blanks, are how the dialog's name box takes
        // several files.
        QTest::mouseClick(m_panel->findChild<QPushButton*>(QStringLiteral("btnPic")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->rowCount(), rowsBefore + 3, kWaitMs);

        // A set, because the order of the rows is left open: only that the three rows name the
        // three different source files. For an own row, "picture" is the local path that was
        // chosen.
        QSet<QString> shown;
        for (int i = rowsBefore; i < rowsBefore + 3; ++i) {
            const QJsonObject added = row(rowsHere(), i);
            QCOMPARE(added.value("type").toInt(), 2);
            shown.insert(added.value("picture").toString());
            // The thumbnail is cropped on a worker and shown when ready.
            QTRY_VERIFY_WITH_TIMEOUT(
                row(rowsHere(), i).value("background").toString().contains("background-image"), kWaitMs);
        }
        QCOMPARE(shown, (QSet<QString> {files[0].first, files[1].first, files[2].first}));
        // The states as the tests use them: 0 is sending, 1 failed and 2 delivered.
        for (int i = rowsBefore; i < rowsBefore + 3; ++i)
            QTRY_COMPARE_WITH_TIMEOUT(rightRowAt(i)->sendMessageState(), 2, kWaitMs);

        // The peer got each picture once, each from its own file.
        const QJsonArray atPeer = peerRows([peerPicturesBefore](const QJsonArray& rows) {
            // Waits for exactly three more pictures with the last three left rows all downloaded.
            // A count alone would be true too early, while rows still name web addresses.
            const QJsonArray left = ChatRows::side(rows, "left");
            if (countPictures(rows, "left") != peerPicturesBefore + 3)
                return false;
            for (int i = left.size() - 3; i < left.size(); ++i) {
                if (row(left, i).value("picture").toString().startsWith("http"))
                    return false;
            }
            return true;
        });
        const QJsonArray peerLeft = ChatRows::side(atPeer, "left");
        QCOMPARE(countPictures(atPeer, "left"), peerPicturesBefore + 3);
        // One flag for each source file, set when any of the three new rows shows its colour. A
        // row can be near one colour at most, so three rows and three set flags mean that each
        // file came exactly once, in whatever order.
        QVector<bool> matched(3, false);
        for (int i = peerLeft.size() - 3; i < peerLeft.size(); ++i) {
            const QColor colour = centreColour(row(peerLeft, i).value("picture").toString());
            for (int f = 0; f < 3; ++f)
                matched[f] = matched[f] || near(colour, files[f].second);
        }
        QCOMPARE(matched, QVector<bool>(3, true));
        // Each stored line names its own picture.
        QTRY_COMPARE_WITH_TIMEOUT(savedHere("2").size(), 4, kWaitMs);
        QSet<QByteArray> stored;
        for (int i = 1; i < 4; ++i)
            stored.insert(m_api.fileAt(QUrl(savedHere("2").at(i).value("content").toString()).path()));
        // Stored and original files are compared byte by byte, so an upload that encoded a picture
        // anew would fail even if it looked the same. Sets are used because the uploads may finish
        // in any order.
        QSet<QByteArray> original;
        for (const auto& file : files) {
            QFile read(file.first);
            QVERIFY(read.open(QIODevice::ReadOnly));
            original.insert(read.readAll());
        }
        QCOMPARE(stored, original);
    }

    void aCancelledScreenCutSendsNothing()
    {
        QSignalSpy asked(m_panel.get(), &WidgetMessage::signal_clickCutImage);
        QSignalSpy handed(m_panel.get(), &WidgetMessage::signal_clickCutImageFinish);
        QTest::mouseClick(m_panel->findChild<QPushButton*>(QStringLiteral("btnCut")), Qt::LeftButton);
        QCOMPARE(asked.count(), 1);
        // The owner answers with slot_cutImage; the selector runs its own loop, ended by Escape (or
        // at once when no snapshot can be taken, as on a screen without pixels).
        QTimer timer;
        // Counter and timer can be locals captured by reference, unlike in answerFileDialog,
        // because slot_cutImage runs the selector's loop to its end before this function goes on.
        int tries = 0;
        connect(&timer, &QTimer::timeout, [&timer, &tries] {
            WidgetScreen* screen = nullptr;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* found = qobject_cast<WidgetScreen*>(window); found && found->isVisible())
                    screen = found;
            }
            if (!screen && ++tries < 250)
                return;
            timer.stop();
            if (screen)
                QTest::keyClick(screen, Qt::Key_Escape);
        });
        // Started before slot_cutImage, which does not return while the selector is open. If the
        // slot returns at once, the timer simply ends with the test.
        timer.start(20);
        const int rowsBefore = m_panel->rowCount();
        m_panel->slot_cutImage();
        // The finish signal comes after a cancelled cut as well, so whoever answered the request
        // learns that it is over. Only the row is missing.
        QCOMPARE(handed.count(), 1);
        QCOMPARE(m_panel->rowCount(), rowsBefore);
    }

    // Two ways to end up without an address: a reply whose code says success but which names no
    // file, and a plain refusal. The panel has to treat them alike.
    void aPictureWhoseUploadGivesNoAddressIsNotSent_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("success without data") << 200; // nothing to send
        QTest::newRow("upload refused") << 500;
    }

    void aPictureWhoseUploadGivesNoAddressIsNotSent()
    {
        QFETCH(int, code);
        const QString file = m_dir.filePath(QStringLiteral("lost-%1.png").arg(code));
        QVERIFY(writePicture(file, QColor(200, 200, 30), "PNG"));
        m_api.setFailure(QStringLiteral("/Public/chatPic"), StandInApi::Failure::Refuse, code, "ok", 1);
        const int rowsBefore = m_panel->rowCount();
        // Earlier tests have stored pictures and shown them at the peer, so both counts are noted
        // before the failing upload and have to be the same after it.
        const int savedPicturesBefore = savedHere("2").size();
        const int peerPicturesBefore
            = countPictures(peerRows([](const QJsonArray&) { return true; }), "left");
        m_panel->slot_SendImage(file);
        // The own row appears even though the upload brings no address: it shows the local file,
        // marked as failed, so the user can see which picture did not go out.
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->rowCount(), rowsBefore + 1, kWaitMs);
        WidgetMessageItemRight* failed = rightRowAt(rowsBefore);
        QVERIFY(failed);
        QCOMPARE(failed->sendMessageState(), 1);
        QVERIFY(!failed->isSpinning());
        QVERIFY(failed->sendStateLabel()->styleSheet().contains("icon_fail.png"));
        QCOMPARE(failed->picturePath(), file);
        // Nothing to resend: the row stays failed.
        QTest::mouseClick(failed->sendStateLabel(), Qt::LeftButton);
        // The row does not even pass through "sending". Compare the refused text line in
        // sendStatesFollowTheTransportsReports, where a click puts the row back to 0.
        QCOMPARE(failed->sendMessageState(), 1);

        // That a picture has not arrived cannot be waited for, so a text sent after it serves as a
        // marker: once the peer shows the text, its picture count is compared.
        const QString after = QStringLiteral("after the lost picture %1").arg(code);
        sendHere(after);
        const QJsonArray atPeer
            = peerRows([after](const QJsonArray& rows) { return countText(rows, "left", after) == 1; });
        QCOMPARE(countPictures(atPeer, "left"), peerPicturesBefore);
        QTRY_VERIFY_WITH_TIMEOUT(savedHereWithContent(after), kWaitMs);
        // The server has to be without it too: storing a line that has no address would leave a
        // broken picture in the saved chat.
        QCOMPARE(savedHere("2").size(), savedPicturesBefore);
    }

    void aReceivedPictureOutsideTheWebIsNeverOpened_data()
    {
        // Each address names something this process could really read: a file URL, a plain path in
        // the program's own folder and a built-in resource. An empty picture therefore comes from
        // refusing the kind of address, not from a missing file.
        QTest::addColumn<QString>("address");
        const QString own = PathUtil::joinPath(PathUtil::getBaseDir(), QStringLiteral("own-picture.png"));
        QTest::newRow("file-url") << QUrl::fromLocalFile(own).toString();
        QTest::newRow("local-path-in-own-folder") << own;
        QTest::newRow("resource") << QStringLiteral(":/image/class/defaultAvatar.png");
    }

    void aReceivedPictureOutsideTheWebIsNeverOpened()
    {
        QFETCH(QString, address);
        const QString own = PathUtil::joinPath(PathUtil::getBaseDir(), QStringLiteral("own-picture.png"));
        QVERIFY(writePicture(own, QColor(10, 10, 10), "PNG"));
        const int rowsBefore = m_panel->rowCount();
        // This command sends the given address as it stands, where "picture" takes the path of a
        // file to upload. That is how the teacher's side can name something that is not on the
        // web.
        m_peer.send(
            ImPeer::command(QStringLiteral("msg.image"), {{"url", address}, {"nickname", kTeacherName}}));
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->rowCount(), rowsBefore + 1, kWaitMs);
        const QJsonObject received = row(rowsHere(), rowsBefore);
        QCOMPARE(received.value("side").toString(), QStringLiteral("left"));
        QCOMPARE(received.value("type").toInt(), 2);
        // The message still gets its row, but the row keeps no path and its background names no
        // image, so there is nothing for a double click to open.
        QCOMPARE(received.value("picture").toString(), QString());
        QVERIFY(!received.value("background").toString().contains("url("));
        auto* pictureRow = static_cast<WidgetMessageItemBase*>(m_panel->rowAt(rowsBefore));
        const QList<QLabel*> labels = pictureRow->findChildren<QLabel*>(QStringLiteral("labelMessage"));
        QTest::mouseDClick(labels.first(), Qt::LeftButton);
        // The viewer must not appear, so there is no condition to wait for. The event loop gets 50
        // ms in which a wrongly opened one would show up.
        QTest::qWait(50);
        QVERIFY(pictureRow->findChildren<ShowEnlargeImage*>().isEmpty());
    }

    // A line over the limit is refused before sending (the user is told and keeps the text) and
    // dropped on receipt with a log line; a line at the limit goes both ways.
    void linesOverTheLimitAreRefusedAndDropped()
    {
        const int limit = ChatLines::maxLineChars();
        // Makes sure that the default is in force, as the limit can be changed through the
        // environment.
        QCOMPARE(limit, ChatLines::kDefaultMaxLineChars);
        const int rowsBefore = m_panel->rowCount();
        // Each line has its own letter, y for the refused one, z for the one at the limit and w
        // for the received one, so no count can pick up the wrong line.
        const QString tooLong(limit + 1, QLatin1Char('y'));
        MessageCapture logs;
        sendHere(tooLong);
        QCOMPARE(m_panel->rowCount(), rowsBefore);
        QCOMPARE(m_panel->textEdit()->toPlainText(), tooLong);
        QVERIFY(m_panel->findChild<promptMessageWidget*>());
        QVERIFY(logs.contains(QStringLiteral("chat line not sent: %1 characters").arg(limit + 1)));
        // limit - 1 letters and one exclamation mark make exactly limit characters: the longest
        // line that is still sent, one short of the refused one.
        const QString atLimit = QString(limit - 1, QLatin1Char('z')) + QLatin1Char('!');
        sendHere(atLimit);
        QCOMPARE(m_panel->rowCount(), rowsBefore + 1);

        // A line just over the limit from a verified member (a much longer one never passes the
        // signalling service's own size limit, and an unverified copy shows no chat row at all).
        const QString receivedTooLong(limit + 1, QLatin1Char('w'));
        m_peer.send(ImPeer::command(QStringLiteral("msg.text"), {{"content", receivedTooLong}}));
        // Sent after the overlong line on purpose: when this one has arrived, the panel has been
        // given time to meet the other, and its absence means something.
        m_peer.send(ImPeer::command(QStringLiteral("msg.text"), {{"content", atLimit}}));
        QTRY_COMPARE_WITH_TIMEOUT(countText(rowsHere(), "left", atLimit), 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            logs.contains(QStringLiteral("dropped: %1 characters, more than %2").arg(limit + 1).arg(limit)),
            kWaitMs);
        QCOMPARE(countText(rowsHere(), "left", receivedTooLong), 0);
        // Two rows in all: the own line at the limit and the received one. Neither overlong line
        // has left a row.
        QCOMPARE(m_panel->rowCount(), rowsBefore + 2);
        const QJsonArray atPeer
            = peerRows([&](const QJsonArray& rows) { return countText(rows, "left", atLimit) == 1; });
        QCOMPARE(countText(atPeer, "left", atLimit), 1);
        QCOMPARE(countText(atPeer, "left", tooLong), 0);
    }

    // A flood of received lines is laid out a few rows per pass of the event loop, in order; an own
    // line sent meanwhile joins them behind.
    void aFloodOfLinesIsLaidOutAFewRowsPerPass()
    {
        const int rowsBefore = m_panel->rowCount();
        const int lines = 60;
        // The sender has to be a verified one, because lines from an unverified sender get no chat
        // row.
        const ImMsgInfo info = TestSupport::verifiedSender(kTeacher);
        for (int i = 0; i < lines; ++i) {
            TextMessage text;
            // Three digits with leading zeros, as in "flood 007 ", so that each prefix has the
            // same length and none is the start of another. The 1000 letters behind it make every
            // row costly to lay out.
            text.content = QStringLiteral("flood %1 ").arg(i, 3, 10, QLatin1Char('0')) + QString(1000, 'f');
            m_panel->slot_receiveTextMsg(info, text);
        }
        // The slot is called directly and no event loop runs in between, so all 60 lines are still
        // queued and not a single row exists.
        QCOMPARE(m_panel->rowCount(), rowsBefore);
        QCOMPARE(m_panel->pendingRowCount(), lines);
        // An own line is normally laid out at once. With others waiting it joins the queue, as
        // otherwise it would stand above lines received before it. The box is emptied all the
        // same, so the user can type on.
        sendHere(QStringLiteral("after the flood"));
        QCOMPARE(m_panel->pendingRowCount(), lines + 1);
        QVERIFY(m_panel->textEdit()->toPlainText().isEmpty());
        // One pass lays out no more than its share.
        QTRY_VERIFY_WITH_TIMEOUT(m_panel->rowCount() > rowsBefore, kWaitMs);
        QVERIFY(m_panel->rowCount() - rowsBefore <= WidgetMessage::kRowsPerPass);
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->rowCount(), rowsBefore + lines + 1, kWaitMs);
        QCOMPARE(m_panel->pendingRowCount(), 0);
        // Row i of the flood has to carry number i, which proves that splitting the work over many
        // passes changes no order.
        for (int i = 0; i < lines; ++i) {
            auto* left = qobject_cast<WidgetMessageItemLeft*>(m_panel->rowAt(rowsBefore + i));
            QVERIFY(left);
            QVERIFY(left->text().startsWith(QStringLiteral("flood %1 ").arg(i, 3, 10, QLatin1Char('0'))));
        }
        QCOMPARE(rightRowAt(rowsBefore + lines)->text(), QStringLiteral("after the flood"));
    }

    // The panel keeps the last chat/max_rows rows: older ones go as new ones are laid out.
    void onlyTheLastRowsAreKept()
    {
        const int keep = 5;
        // Set while the panel already exists, so the test also needs the panel to look the limit
        // up as it lays rows out and not just once when it is built.
        qputenv("NORVALE_CHAT_MAX_ROWS", QByteArray::number(keep));
        const ImMsgInfo info = TestSupport::verifiedSender(kTeacher);
        for (int i = 0; i < keep + 3; ++i) {
            TextMessage text;
            text.content = QStringLiteral("kept %1").arg(i);
            m_panel->slot_receiveTextMsg(info, text);
        }
        // The queue is watched and not the row count, because the panel is full of rows from the
        // earlier tests and trimming takes those away too.
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->pendingRowCount(), 0, kWaitMs);
        QCOMPARE(m_panel->rowCount(), keep);
        sendHere(QStringLiteral("kept own"));
        QCOMPARE(m_panel->rowCount(), keep);
        // Later tests expect rows to be added to rowsBefore, which would not hold with only 5
        // kept.
        qunsetenv("NORVALE_CHAT_MAX_ROWS");
        // Worked through: 8 lines arrive, "kept 0" to "kept 7", of which the last 5 stay, 3 to 7.
        // The own line then pushes out number 3, so rows 0 to 3 hold numbers 4 to 7, hence i + 4,
        // and row 4 is the own line.
        for (int i = 0; i < keep - 1; ++i) {
            auto* left = qobject_cast<WidgetMessageItemLeft*>(m_panel->rowAt(i));
            QVERIFY(left);
            QCOMPARE(left->text(), QStringLiteral("kept %1").arg(i + 4));
        }
        QCOMPARE(rightRowAt(keep - 1)->text(), QStringLiteral("kept own"));
    }

    // A picture of 20000 x 20000 pixels (a small file) is downloaded within the picture limit and
    // refused before decoding: the row keeps its default picture and nothing opens enlarged. Such a
    // picture of one's own is not even sent.
    void anOutsizedPictureIsNeverDecoded()
    {
        const QString huge = m_dir.filePath(QStringLiteral("huge.png"));
        // 400 million pixels: at 4 bytes each, decoding would take about 1.6 GB, while a flat PNG
        // of that size stays small on disk. A limit on the download's size alone would therefore
        // let it through.
        QVERIFY(TestImages::writeFlatPng(huge, 20000, 20000));
        QFile file(huge);
        QVERIFY(file.open(QIODevice::ReadOnly));
        LocalHttpServer server;
        QVERIFY(server.start());
        server.setResponse(
            QStringLiteral("/huge.png"), ScriptedResponse::text(file.readAll(), 200, "image/png"));
        const int rowsBefore = m_panel->rowCount();
        MessageCapture logs;
        m_peer.send(ImPeer::command(QStringLiteral("msg.image"),
            {{"url", server.url(QStringLiteral("/huge.png"))}, {"nickname", kTeacherName}}));
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->rowCount(), rowsBefore + 1, kWaitMs);
        auto* pictureRow = static_cast<WidgetMessageItemBase*>(m_panel->rowAt(rowsBefore));
        // Until the refusal the row names the address; then nothing is left to enlarge.
        QTRY_VERIFY_WITH_TIMEOUT(pictureRow->picturePath().isEmpty(), kWaitMs);
        QVERIFY(logs.contains(
            QStringLiteral("20000 x 20000 is more than %1 pixels").arg(ImageUtil::kMaxImagePixels)));
        // The label still has a pixmap although the row's path is empty, so the row looks complete
        // while a double click has nothing to open.
        QVERIFY(!pictureRow->pictureLabel()->pixmap(Qt::ReturnByValue).isNull()); // the default picture

        const int uploads = m_api.callsTo(QStringLiteral("/Public/chatPic")).size();
        m_panel->slot_SendImage(huge);
        // The count is still the one row from the teacher: an own picture of this size is refused
        // before it gets a row, unlike one whose upload fails later.
        QCOMPARE(m_panel->rowCount(), rowsBefore + 1);
        QVERIFY(logs.contains(QStringLiteral("chat picture not sent: 20000 x 20000")));
        // Time for an upload that was wrongly started to reach the server, before the calls are
        // counted again.
        QTest::qWait(100);
        QCOMPARE(m_api.callsTo(QStringLiteral("/Public/chatPic")).size(), uploads);
    }

    void receivedTextsAndNamesAreShownLiterally()
    {
        const int rowsBefore = m_panel->rowCount();
        // Holds a tag, a bare ampersand and an image from the local disk, so treating the line as
        // rich text would alter what is shown or read a local file.
        const QString markup = QStringLiteral("<b>bold</b> & <img src=\"file:///etc/hosts\">");
        m_peer.send(ImPeer::command(QStringLiteral("msg.text"), {{"content", markup}}));
        m_peer.send(ImPeer::command(QStringLiteral("msg.image"),
            {{"url", m_api.origin() + "/files/banner/1.png"}, {"nickname", "<i>Lane</i>"}}));
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->rowCount(), rowsBefore + 2, kWaitMs);
        const QJsonObject text = row(rowsHere(), rowsBefore);
        QCOMPARE(text.value("text").toString(), markup);
        // Equal text is not enough, since a label keeps markup as its text even when it renders
        // it. The "plain" and "namePlain" values tell whether it is shown as plain text.
        QVERIFY(text.value("plain").toBool());
        // A picture row names its sender as the member list knows the verified account, never by the
        // name the message carries.
        const QJsonObject picture = row(rowsHere(), rowsBefore + 1);
        QCOMPARE(picture.value("name").toString(), kTeacherName);
        QVERIFY(picture.value("namePlain").toBool());
    }

    void translationGoesIntoTheTextBox()
    {
        m_panel->textEdit()->clear();
        QTest::mouseClick(m_panel->findChild<QPushButton*>(QStringLiteral("btnTranslate")), Qt::LeftButton);
        WidgetTranslate* translate = m_panel->translateWidget();
        QVERIFY(translate->isVisible());
        // The pop-up sits 5 pixels from the left and 185 above the bottom edge of the message
        // list, so its place depends on the list's height. The resize at the end checks that it
        // moves along.
        QCOMPARE(translate->pos(), QPoint(5, m_panel->listWidget()->height() - 185));
        auto* translateBtn = translate->findChild<QPushButton*>(QStringLiteral("translateBtn"));

        translate->textEdit()->setPlainText(QStringLiteral("  good morning  "));
        QTest::mouseClick(translateBtn, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_panel->textEdit()->toPlainText(), QStringLiteral("(auto) good morning"), kWaitMs);
        // The text was typed with two blanks on either side: it is trimmed before the request, and
        // what the server returns, "(auto)" included, goes into the box unchanged.
        QCOMPARE(m_api.lastCallTo(QStringLiteral("/Message/translate")).request.queryValue("q"),
            QStringLiteral("good morning"));
        QVERIFY(translate->isVisible());

        // A second translation is a paragraph of its own, as plain text; closing clears the pop-up.
        translate->textEdit()->setPlainText(QStringLiteral("<b>hi</b>"));
        QTest::mouseClick(translateBtn, Qt::LeftButton);
        // Closed while the second request may still be under way: clearing the pop-up must not
        // lose that translation, which has to reach the text box all the same.
        QTest::mouseClick(translate->findChild<QPushButton*>(QStringLiteral("closeBtn")), Qt::LeftButton);
        QVERIFY(!translate->isVisible());
        QVERIFY(translate->textEdit()->toPlainText().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->textEdit()->toPlainText(),
            QStringLiteral("(auto) good morning\n(auto) <b>hi</b>"), kWaitMs);

        // A blank text asks nothing.
        const int calls = m_api.callsTo(QStringLiteral("/Message/translate")).size();
        translate->textEdit()->setPlainText(QStringLiteral("   "));
        QTest::mouseClick(translateBtn, Qt::LeftButton);
        // A request that must not happen gives nothing to wait for, so it gets 100 ms before the
        // number of calls is compared.
        QTest::qWait(100);
        QCOMPARE(m_api.callsTo(QStringLiteral("/Message/translate")).size(), calls);

        m_panel->resize(280, 720);
        // Waited for because the list gets its new height only when the layout runs.
        QTRY_COMPARE_WITH_TIMEOUT(translate->pos(), QPoint(5, m_panel->listWidget()->height() - 185), 2000);
        m_panel->textEdit()->clear();
    }

    // A translation of any length stays inside the text box's frame: one or two lines are shown
    // whole, a longer text scrolls inside the box, whose size stays (the class page has no room
    // for a taller one).
    void aLongTranslationStaysInsideTheTextBox_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("one line") << 1;
        QTest::newRow("two lines") << 2;
        QTest::newRow("a long paragraph") << 12;
    }

    void aLongTranslationStaysInsideTheTextBox()
    {
        QFETCH(int, lines);
        m_panel->textEdit()->clear();
        QTextEdit* edit = m_panel->textEdit();
        auto* frame = m_panel->findChild<QWidget*>(QStringLiteral("widgetEdit"));
        // Noted before the text goes in, to show afterwards that the frame has not grown with it.
        const QSize frameSize = frame->size();
        QStringList paragraph;
        for (int i = 0; i < lines; ++i)
            paragraph << QStringLiteral("word%1").arg(i);
        // Passes the text straight to the slot, so the number of lines is the test's choice and no
        // server answer is involved.
        m_panel->slot_tran(paragraph.join(QLatin1Char('\n')));
        QApplication::processEvents();

        // One pixel is taken off on each side, so the box may not cover the frame's border: a
        // frame of 100 x 50 leaves 98 x 48. The box's geometry is in its parent's coordinates, so
        // the comparison needs it to be a direct child of the frame.
        const QRect inside = frame->rect().adjusted(1, 1, -1, -1);
        QVERIFY2(inside.contains(edit->geometry()),
            qPrintable(QStringLiteral("text box (%1,%2 %3x%4) in a frame of %5x%6")
                           .arg(edit->x())
                           .arg(edit->y())
                           .arg(edit->width())
                           .arg(edit->height())
                           .arg(frame->width())
                           .arg(frame->height())));
        QCOMPARE(frame->size(), frameSize);
        // Whole lines: the box holds a whole number of lines.
        const int line = WidgetMessage::documentLineHeight(edit->font());
        const int margin = qRound(edit->document()->documentMargin());
        // For example, a viewport of 44 pixels with margins of 4 and lines of 18 leaves 36, which
        // is two lines with no remainder. At 50 pixels, 6 would be left over and the edge would
        // cut through a third line.
        const int shownLines = (edit->viewport()->height() - 2 * margin) / line;
        QVERIFY2(margin >= 1 && shownLines >= 1 && (edit->viewport()->height() - 2 * margin) % line == 0,
            qPrintable(QStringLiteral("%1 px for lines of %2 px, margins %3")
                           .arg(edit->viewport()->height())
                           .arg(line)
                           .arg(margin)));
        // The document's height includes its margins, so it is compared with the full viewport,
        // with one pixel allowed for rounding. Text with more lines than fit is left out, because
        // that is meant to scroll.
        const qreal textHeight = edit->document()->size().height();
        if (lines <= shownLines)
            QVERIFY2(textHeight <= edit->viewport()->height() + 1,
                qPrintable(
                    QStringLiteral("%1 px of text in %2").arg(textHeight).arg(edit->viewport()->height())));
        m_panel->textEdit()->clear();
    }

    // A delivery report reaches the row of its own line and no other; a row outside a panel hears
    // none of the message layer's reports.
    void aReportReachesOnlyTheRowOfItsLine()
    {
        // The message layer announces reports by signals. Emitting them here plays a transport's
        // report at a chosen moment and for a chosen line.
        SendAndReceiveMsg* layer = Singleton<SendAndReceiveMsg>::instance();
        WidgetMessageItemRight bare;
        bare.bindData(
            QStringLiteral("not in a panel"), IMMsgType::Text, QString(), QStringLiteral("bare-id"));
        emit layer->signal_messageDelivered(QStringLiteral("bare-id"));
        QCOMPARE(bare.sendMessageState(), 0);

        const int rowsBefore = m_panel->rowCount();
        sendHere(QStringLiteral("first of two"));
        sendHere(QStringLiteral("second of two"));
        WidgetMessageItemRight* first = rightRowAt(rowsBefore);
        WidgetMessageItemRight* second = rightRowAt(rowsBefore + 1);
        QVERIFY(first && second);
        // The transports report from their threads: nothing of theirs is handled before the event
        // loop runs again, so both rows are still sending here.
        QCOMPARE(first->sendMessageState(), 0);
        QCOMPARE(second->sendMessageState(), 0);
        QCOMPARE(m_panel->ownRow(first->messageId()), first);
        QCOMPARE(m_panel->ownRow(second->messageId()), second);
        // Handled before emit returns, as the signal is raised in the panel's own thread, so the
        // states are compared without a wait.
        emit layer->signal_messageDeliveryFailed(first->messageId());
        QCOMPARE(first->sendMessageState(), 1);
        QCOMPARE(second->sendMessageState(), 0);
        emit layer->signal_messageDelivered(second->messageId());
        QCOMPARE(second->sendMessageState(), 2);
        QCOMPARE(first->sendMessageState(), 1);
        // A delivered line is followed no longer.
        QVERIFY(!m_panel->ownRow(second->messageId()));
        // The real report for the first line is still to come and turns the failure played above
        // into delivered. A failed line is therefore still followed by its id, and a delivered one
        // is not.
        QTRY_COMPARE_WITH_TIMEOUT(first->sendMessageState(), 2, kWaitMs);
        QCOMPARE(bare.sendMessageState(), 0);
    }

    // Runs last: it takes this process out of the signalling channel and back, and logs MQTT out.
    // A line is failed only when no transport delivered it.
    void sendStatesFollowTheTransportsReports()
    {
        // Four rows are added, and their places are fixed: delivered at rowsBefore, carried,
        // refused and away behind it.
        const int rowsBefore = m_panel->rowCount();
        sendHere(QStringLiteral("delivered"));
        WidgetMessageItemRight* delivered = rightRowAt(rowsBefore);
        QVERIFY(delivered);
        QVERIFY(!delivered->messageId().isEmpty());
        QCOMPARE(delivered->sendMessageState(), 0);
        QVERIFY(delivered->isSpinning());
        QTRY_COMPARE_WITH_TIMEOUT(delivered->sendMessageState(), 2, kWaitMs);
        QVERIFY(delivered->sendStateLabel()->isHidden());
        QVERIFY(!delivered->isSpinning());

        // The signalling service refuses a message over its size limit, but the broker takes it: sent
        // (the panel's own line limit is raised past it for this line).
        qputenv("NORVALE_CHAT_MAX_LINE_CHARS", QByteArray::number(100 * 1024));
        // 70 x 1024 is 71680 characters, which is under the raised limit of 102400, so the panel
        // lets the line go and the decision falls to the transports.
        const QString oversized(70 * 1024, QLatin1Char('x'));
        sendHere(oversized);
        WidgetMessageItemRight* carried = rightRowAt(rowsBefore + 1);
        QVERIFY(carried);
        QTRY_COMPARE_WITH_TIMEOUT(carried->sendMessageState(), 2, kWaitMs);

        // Without MQTT the same line fails on every transport.
        MqttImSdk* mqtt = Singleton<MqttImSdk>::instance();
        // The spy is set up before the logout, and the test goes on only when that is complete.
        // Otherwise the broker might still take the next line and deliver it.
        QSignalSpy mqttOut(mqtt, &MqttImSdk::signal_logoutSuccess);
        mqtt->leaveChannel();
        mqtt->logout();
        QVERIFY(mqttOut.wait(kWaitMs));
        // Sent while the raised limit is still set: with the default the panel would refuse the
        // line itself and no row would exist to fail.
        sendHere(oversized);
        qunsetenv("NORVALE_CHAT_MAX_LINE_CHARS");
        WidgetMessageItemRight* refused = rightRowAt(rowsBefore + 2);
        QTRY_COMPARE_WITH_TIMEOUT(refused->sendMessageState(), 1, kWaitMs);
        QVERIFY(refused->sendStateLabel()->styleSheet().contains("icon_fail.png"));
        QVERIFY(!refused->isSpinning());
        QCOMPARE(delivered->sendMessageState(), 2); // another row's report left it alone

        // A click resends it under the same id: sending again, then the next report.
        const QString refusedId = refused->messageId();
        // Set up after the first failure, so its first entry belongs to the resend. The id was
        // noted before the click, which shows that the row did not take a new one.
        QSignalSpy errors(Singleton<AgoraIMSdk>::instance(), &AgoraIMSdk::signal_onMessageSendError);
        QTest::mouseClick(refused->sendStateLabel(), Qt::LeftButton);
        QCOMPARE(refused->sendMessageState(), 0);
        QVERIFY(refused->isSpinning());
        QTRY_COMPARE_WITH_TIMEOUT(refused->sendMessageState(), 1, kWaitMs);
        QCOMPARE(errors.first().at(0).toString(), refusedId);

        // Out of the channel the signalling layer refuses the resend: the row stays failed.
        AgoraIMSdk* agora = Singleton<AgoraIMSdk>::instance();
        QSignalSpy left(agora, &AgoraIMSdk::signal_onChannelLeaved);
        agora->leaveChannel();
        // Reported from the signalling library's thread, possibly before leaveChannel returns.
        QTRY_VERIFY_WITH_TIMEOUT(left.count() > 0, kWaitMs);
        MessageCapture logs;
        // The refusal comes back within the click itself, so the row is failed again with no wait,
        // where the resend above was first seen sending.
        QTest::mouseClick(refused->sendStateLabel(), Qt::LeftButton);
        QCOMPARE(refused->sendMessageState(), 1);
        QVERIFY(!refused->isSpinning());
        QVERIFY(refused->sendStateLabel()->styleSheet().contains("icon_fail.png"));
        QVERIFY(logs.contains(QStringLiteral("not in channel")));

        // A line sent out of the channel gets no signalling id, so no report will ever come for it:
        // its row is failed at once instead of spinning for ever.
        sendHere(QStringLiteral("while away"));
        WidgetMessageItemRight* away = rightRowAt(rowsBefore + 3);
        QVERIFY(away);
        QVERIFY(away->messageId().isEmpty());
        QCOMPARE(away->sendMessageState(), 1);
        QVERIFY(!away->isSpinning());
        // Back in the channel for the cases that follow.
        LessonTransports transports(kClassId, kSelf);
        // Only the signalling side is joined again and MQTT stays logged out, so a test placed
        // after this one would lack the broker.
        QVERIFY2(transports.join(LessonTransports::Signalling, kWaitMs), qPrintable(transports.error()));
    }
};

QTEST_MAIN(TestChat)
#include "test_chat.moc"
