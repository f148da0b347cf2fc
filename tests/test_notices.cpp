// The student's notices against the stand-in operator API: the pop-up shows the first notice to pop
// up and marks only that one read, and only when acknowledged; the panel lists every notice with its
// read dot, shows one in full and marks it read, and says so when there is none. A notice's text is
// shown without pictures or links other than web pages, and only web pages open.
#include "session/noticetext.h"
#include "standin-server/standinapi.h"
#include "support/logcollector.h"
#include "support/standinclient.h"
#include "widget/student/listitemmsg.h"
#include "widget/student/studentmsgwidget.h"
#include "widget/student/widgetnotice.h"

#include <QDesktopServices>
#include <QGraphicsDropShadowEffect>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>
#include <memory>

namespace {

// Upper bound in milliseconds for one wait. The waits end as soon as their condition holds, so
// only a failing run spends the full ten seconds.
constexpr int kWaitMs = 10000;

// Builds one notice as the server sends it, with every value a string. beginTime fills both
// create_time and begin_time, and passing QString() as status leaves the key in place with an
// empty string.
QJsonObject notice(const QString& id, const QString& title, const QString& content, const QString& status,
    const QString& beginTime = QStringLiteral("1700000000"))
{
    return QJsonObject {{"id", id}, {"title", title}, {"content", content}, {"create_time", beginTime},
        {"begin_time", beginTime}, {"status", status}};
}

} // namespace

// Records the pages the desktop would open.
class OpenedPages : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Has to stay a slot named open that takes a QUrl, because QDesktopServices finds it by that
    // name at run time; a rename would still compile.
    void open(const QUrl& url) { urls.append(url); }
};

class TestNotices : public QObject
{
    Q_OBJECT

    QStringList readMarks() const
    {
        // Ids are kept in call order with duplicates, so comparing against a list also checks how
        // many marks were sent.
        QStringList ids;
        for (const StandInApi::Call& call : m_api->callsTo(QStringLiteral("/Public/readNotice")))
            ids << call.request.formValue(QStringLiteral("id"));
        return ids;
    }

    // Status "0" means unread. The first notice carries markup so that the pop-up's plain text can
    // show the tags were interpreted and not printed.
    QList<QJsonObject> threeUnread() const
    {
        return {notice("11", "First", "<p>first <b>notice</b></p>", "0"),
            notice("12", "Second", "second", "0"), notice("13", "Third", "third", "0")};
    }

private slots:
    void initTestCase()
    {
        LogCollector::install();
        m_api = std::make_unique<StandInApi>();
        QVERIFY(StandInClient::start(*m_api, StandInApi::demoStudent()));
        // Schemes that must not open get the handler too: a page opened by mistake is then
        // recorded in m_opened instead of starting a program on the machine running the tests.
        for (const char* scheme : {"http", "https", "file", "javascript", "ftp"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_opened, "open");
    }

    // QtTest runs this before each data row as well as each test, so a failure set for one row or
    // the calls it made cannot leak into the next.
    void init()
    {
        m_api->clearFailures();
        m_api->clearCalls();
        m_opened.urls.clear();
    }

    // Of three notices the first is shown; acknowledging sends one read mark with its id and closes
    // the pop-up, dismissing sends none.
    void popupShowsTheFirstAndMarksItOnlyWhenAcknowledged_data()
    {
        // The button column is the object name that findChild looks up; marks holds the ids the
        // server must have received by the end.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("marks");
        QTest::newRow("acknowledge") << "btnKnow" << QStringList {"11"};
        QTest::newRow("dismiss") << "btnIgnore" << QStringList {};
    }

    void popupShowsTheFirstAndMarksItOnlyWhenAcknowledged()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, marks);
        m_api->setNotices(threeUnread());
        QWidget lobby;
        lobby.resize(600, 500);
        lobby.show();
        auto* popup = new StudentMsgWidget(&lobby);
        // The fetch starts with the pop-up's construction, as nothing here asks for it. The spies
        // must be attached before the event loop runs again, or the signal could be missed.
        QSignalSpy has(popup, &StudentMsgWidget::hasMsg);
        QSignalSpy none(popup, &StudentMsgWidget::noMsg);
        // wait() returns true only for a signal emitted while it is waiting, so this relies on
        // hasMsg coming from the later reply and not from the constructor.
        QVERIFY(has.wait(kWaitMs));
        QCOMPARE(none.size(), 0);
        QCOMPARE(popup->noticeId(), QStringLiteral("11"));
        QCOMPARE(popup->findChild<QLabel*>("titleLabel")->text(), QStringLiteral("First"));
        QCOMPARE(
            popup->findChild<QTextBrowser*>("textBrowser")->toPlainText(), QStringLiteral("first notice"));

        popup->show();
        QTest::mouseClick(popup->findChild<QPushButton*>(button), Qt::LeftButton);
        QVERIFY(!popup->isVisible());
        // The lobby wears its drop shadow again.
        QVERIFY(qobject_cast<QGraphicsDropShadowEffect*>(lobby.graphicsEffect()));
        // The mark travels asynchronously, so the acknowledge row first waits for it to arrive.
        // The dismiss row has nothing to wait for.
        if (!marks.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(m_api->callsTo("/Public/readNotice").size(), 1, kWaitMs);
        // Leaves time for a call that should not happen, such as a mark after dismissing or marks
        // for 12 and 13, before the exact list is compared.
        QTest::qWait(200);
        QCOMPARE(readMarks(), marks);
    }

    void popupStaysSilentWithoutNotices_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("empty list") << false;
        QTest::newRow("failed request") << true;
    }

    void popupStaysSilentWithoutNotices()
    {
        QFETCH(bool, fail);
        m_api->setNotices({});
        if (fail)
            m_api->setFailure("/Public/norvaleNotice", StandInApi::Failure::HttpStatus, 500);
        QWidget lobby;
        auto* popup = new StudentMsgWidget(&lobby);
        QSignalSpy has(popup, &StudentMsgWidget::hasMsg);
        QSignalSpy none(popup, &StudentMsgWidget::noMsg);
        // Waits until the server has been asked in both rows; without this the silence checked
        // below could simply mean that no request had been made yet.
        QTRY_COMPARE_WITH_TIMEOUT(m_api->callsTo("/Public/norvaleNotice").size(), 1, kWaitMs);
        // noMsg is required only for a successful empty list. For the failed request the test
        // demands no hasMsg and leaves noMsg open.
        if (!fail)
            QTRY_COMPARE_WITH_TIMEOUT(none.size(), 1, kWaitMs);
        QTest::qWait(200);
        QCOMPARE(has.size(), 0);
        QVERIFY(!popup->isVisible());
    }

    // Rows in server order with their read dots, sized to the panel when the reply came; pressing a
    // row shows it and marks it read; back fetches again and the dot has gone.
    void panelListsNoticesWithReadDots()
    {
        // The three rows cover status "1", "0" and empty; the last also has a begin time that
        // cannot be parsed.
        m_api->setNotices({notice("21", "Read one", "plain text", "1"),
            notice("22", "Unread", "<p>line one</p><p>line two</p>", "0"),
            notice("23", "No status", "x", QString(), QStringLiteral("not a number"))});
        WidgetNotice panel;
        // The size has to be set before loading, since the row heights and widths are worked out
        // from it when the reply arrives.
        panel.resize(318, 601);
        panel.show();
        panel.loadNotices();
        QTRY_COMPARE_WITH_TIMEOUT(panel.listWidget()->count(), 3, kWaitMs);
        QCOMPARE(panel.currentPage(), int(WidgetNotice::ListPage));
        // The width is 318 - 20 = 298, and the height 601 / 9 = 66 because the integer division
        // drops the remainder.
        QCOMPARE(panel.listWidget()->item(0)->sizeHint(), QSize(318 - 20, 601 / 9));
        QVERIFY(!panel.row(0)->isUnreadDotShown());
        QVERIFY(panel.row(1)->isUnreadDotShown());
        // An empty status counts as unread: of the three rows only "1" hides the dot.
        QVERIFY(panel.row(2)->isUnreadDotShown());
        QCOMPARE(panel.row(1)->titleText(), QStringLiteral("Unread"));
        // The row previews only the first line of the text; the second paragraph appears in the
        // detail page.
        QCOMPARE(panel.row(1)->contentText(), QStringLiteral("line one"));
        // A begin time that is no number shows the first day of 1970 in local time.
        QCOMPARE(panel.row(2)->timeText().left(4),
            QDateTime::fromSecsSinceEpoch(0, Qt::UTC).toLocalTime().toString(QStringLiteral("yyyy")));

        // Resizing later leaves the rows as they are.
        panel.resize(400, 700);
        // Rows sized anew for 400 x 700 would be 380 x 77, so the old 298 x 66 shows they were not
        // touched.
        QCOMPARE(panel.listWidget()->item(0)->sizeHint(), QSize(298, 66));

        QListWidget* list = panel.listWidget();
        // The click goes to the viewport because visualItemRect() answers in viewport coordinates
        // and the viewport receives the list's mouse events.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QCOMPARE(panel.currentPage(), int(WidgetNotice::DetailPage));
        QCOMPARE(panel.detailTitle(), QStringLiteral("Unread"));
        QVERIFY(panel.detailText().contains(QStringLiteral("line two")));
        // Waiting here also makes sure the server has the mark before going back fetches the list
        // again; otherwise the new reply could still call the notice unread.
        QTRY_COMPARE_WITH_TIMEOUT(readMarks(), QStringList {"22"}, kWaitMs);

        QTest::mouseClick(panel.findChild<QPushButton*>("pushButton"), Qt::LeftButton);
        QCOMPARE(panel.currentPage(), int(WidgetNotice::ListPage));
        // The null test covers a poll that falls while the list is being refilled and has no
        // second row.
        QTRY_VERIFY_WITH_TIMEOUT(panel.row(1) && !panel.row(1)->isUnreadDotShown(), kWaitMs);
        // One fetch from loadNotices() and one from going back; opening the detail page and
        // resizing cause none.
        QCOMPARE(m_api->callsTo("/Public/allNotice").size(), 2);
    }

    void panelSaysWhenThereIsNothing_data()
    {
        // The enum travels as an int, which QtTest can store without registering a type, and is
        // cast back when the failure is set.
        QTest::addColumn<int>("failure");
        QTest::newRow("empty list") << int(StandInApi::Failure::None);
        QTest::newRow("refused") << int(StandInApi::Failure::Refuse);
        QTest::newRow("not json") << int(StandInApi::Failure::NotJson);
    }

    // An empty list, a refusal and a reply that is not JSON all have to end on the same page, so
    // the student sees the "no messages" text instead of an error.
    void panelSaysWhenThereIsNothing()
    {
        QFETCH(int, failure);
        m_api->setNotices({});
        if (failure != int(StandInApi::Failure::None))
            m_api->setFailure("/Public/allNotice", StandInApi::Failure(failure), 500, "broken");
        WidgetNotice panel;
        panel.show();
        panel.loadNotices();
        QTRY_COMPARE_WITH_TIMEOUT(panel.currentPage(), int(WidgetNotice::EmptyPage), kWaitMs);
        QCOMPARE(panel.findChild<QLabel*>("label")->text(), QStringLiteral("暂无消息"));
        QVERIFY(panel.findChild<QLabel*>("label_2")->isVisible());
    }

    // What a notice's rich text keeps: formatting and web links; pictures and other links go.
    void noticeTextIsSanitised_data()
    {
        // kept may be found in the html or in the displayed text, while no entry of gone may
        // appear in the html in any letter case.
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QStringList>("gone");
        QTest::newRow("web link") << "<p>see <a href=\"https://example.org/a\">here</a></p>"
                                  << "https://example.org/a" << QStringList {};
        // The link's text survives although the link does not: "here" stays, and the missing
        // "href" shows that the whole anchor attribute went and not just its address.
        QTest::newRow("file link") << "<p>see <a href=\"file:///etc/passwd\">here</a></p>"
                                   << "here" << QStringList {"file:", "href"};
        QTest::newRow("script link") << "<p><a href=\"javascript:alert(1)\">x</a> y</p>"
                                     << "x" << QStringList {"javascript", "href"};
        QTest::newRow("picture") << "<p>a<img src=\"/etc/hosts\">b</p>"
                                 << "ab" << QStringList {"img", "/etc/hosts"};
        // Text that only looks like markup has to be escaped; otherwise "<3" could be taken for a
        // tag and swallow what follows.
        QTest::newRow("plain text") << "1 < 2 & <3"
                                    << "1 &lt; 2 &amp; &lt;3" << QStringList {};
    }

    void noticeTextIsSanitised()
    {
        QFETCH(QString, content);
        QFETCH(QString, kept);
        QFETCH(QStringList, gone);
        const QString html = NoticeText::safeHtml(content);
        QTextDocument shown;
        shown.setHtml(html);
        // Both forms are needed: a link's address exists only in the html, whereas "ab" may be
        // split by tags there and join up only in the displayed text.
        QVERIFY2(html.contains(kept) || shown.toPlainText().contains(kept), qPrintable(html));
        for (const QString& text : gone)
            QVERIFY2(!html.contains(text, Qt::CaseInsensitive), qPrintable(html));
    }

    // Only web pages open, through the desktop; the pop-up stays open.
    void onlyWebLinksOpen_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://example.org/page?x=1" << true;
        QTest::newRow("http") << "http://example.org/" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("relative") << "page.html" << false;
        QTest::newRow("ftp") << "ftp://example.org/" << false;
    }

    void onlyWebLinksOpen()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        m_api->setNotices(threeUnread());
        QWidget lobby;
        auto* popup = new StudentMsgWidget(&lobby);
        QSignalSpy has(popup, &StudentMsgWidget::hasMsg);
        QVERIFY(has.wait(kWaitMs));
        popup->show();
        // Emitting the browser's signal replaces a real click, so the notice needs no link and
        // addresses the sanitiser would remove can still be tried.
        emit popup->findChild<QTextBrowser*>("textBrowser")->anchorClicked(QUrl(url));
        // The handler lives in the same thread and is called directly, so the count can be read at
        // once without waiting.
        QCOMPARE(m_opened.urls.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(m_opened.urls.first(), QUrl(url));
        QVERIFY(popup->isVisible());
    }

private:
    // Created in initTestCase() and used by init() without a null check, so it must exist before
    // the first test runs.
    std::unique_ptr<StandInApi> m_api;
    OpenedPages m_opened;
};

QTEST_MAIN(TestNotices)
#include "test_notices.moc"
