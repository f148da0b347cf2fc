// The program's own dialogs and boxes: framed and placed over the window they belong to once they
// have their size, transient for it, with the default button each question needs; the notice rows
// elide what does not fit; the line chooser is as large as its content.
#include "support/logcollector.h"
#include "utility/translatelanguage.h"
#include "utility/widget/dialogframe.h"
#include "utility/widget/messagebox.h"
#include "utility/widget/picturefiledialog.h"
#include "widget/netlinksetting.h"
#include "widget/settingwidget.h"
#include "widget/student/listitemmsg.h"

#include <QAbstractProxyModel>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

namespace {

// The middle of a placed window lies within a pixel of the middle of the window it belongs to.
bool centredOn(const QRect& placed, const QRect& over)
{
    const QPoint offset = placed.center() - over.center();
    return qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1;
}

QString text(const char* key)
{
    return Translatelanguage::instance()->getText(QLatin1String(key));
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LogCollector::install();
        // Inside the test screen (800 x 600), so that nothing placed on it is moved onto the screen.
        m_window.setGeometry(40, 30, 720, 540);
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }

    // Each box of the program: which button Enter presses, and that both buttons read in the
    // interface language.
    void boxHasItsDefaultButtonAndOwnTexts_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("expected");
        QTest::newRow("leave the lesson: stay")
            << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::No) << int(QMessageBox::No);
        QTest::newRow("upgrade now: yes")
            << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::Yes) << int(QMessageBox::Yes);
        QTest::newRow("notice: ok") << int(QMessageBox::Ok) << int(QMessageBox::NoButton)
                                    << int(QMessageBox::Ok);
        QTest::newRow("unnamed default: the first") << int(QMessageBox::Ok | QMessageBox::Cancel)
                                                    << int(QMessageBox::NoButton) << int(QMessageBox::Ok);
    }

    void boxHasItsDefaultButtonAndOwnTexts()
    {
        QFETCH(int, buttons);
        QFETCH(int, asked);
        QFETCH(int, expected);
        std::unique_ptr<QMessageBox> box(
            MessageBox::create(&m_window, QMessageBox::Warning, QStringLiteral("T"), QStringLiteral("body"),
                QMessageBox::StandardButtons(buttons), QMessageBox::StandardButton(asked)));
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::StandardButton(expected)));
        QStringList texts;
        for (QAbstractButton* button : box->buttons()) {
            QVERIFY2(!button->text().contains(QLatin1Char('&')), qPrintable(button->text()));
            texts << button->text();
            // The default button is coloured, the others are plain.
            QCOMPARE(button->property("secondary").toBool(), button != box->defaultButton());
        }
        QVERIFY(texts.contains(text("Ok")));
        if (box->buttons().size() == 2) {
            QVERIFY(texts.contains(text("Cancel")));
            QVERIFY(texts.at(0) != texts.at(1));
        }
        QCOMPARE(box->icon(), QMessageBox::Warning);
    }

    // A box with buttons of its own texts (the review offer): the first is the default and coloured,
    // the second plain, and the click is told apart.
    void boxWithOwnButtonsDefaultsToTheFirst()
    {
        std::unique_ptr<QMessageBox> box(MessageBox::create(&m_window, QMessageBox::Information,
            QStringLiteral("T"), QStringLiteral("Rate the lesson?"), QMessageBox::NoButton));
        QPushButton* rate = MessageBox::addButton(box.get(), QStringLiteral("Rate"), QMessageBox::YesRole);
        QPushButton* later = MessageBox::addButton(box.get(), QStringLiteral("Later"), QMessageBox::NoRole);
        QCOMPARE(box->defaultButton(), rate);
        QVERIFY(!rate->property("secondary").toBool());
        QVERIFY(later->property("secondary").toBool());
        QTimer::singleShot(0, later, &QPushButton::click);
        box->exec();
        QCOMPARE(box->clickedButton(), later);
    }

    // A box is framed by the program, belongs to its window (the window manager keeps it above), and
    // is placed in the middle of that window with the size it shows with.
    void boxIsFramedTransientAndCentredOnItsWindow_data()
    {
        QTest::addColumn<QString>("body");
        QTest::newRow("short") << QStringLiteral("Are you sure?");
        QTest::newRow("one line") << QStringLiteral("You already have the latest version.");
        QTest::newRow("long") << QStringLiteral("A new version is available. Upgrade now?\n").repeated(8);
    }

    void boxIsFramedTransientAndCentredOnItsWindow()
    {
        QFETCH(QString, body);
        QWidget* child = new QWidget(&m_window);
        QMessageBox* box = MessageBox::open(child, QMessageBox::Information, QStringLiteral("Norvale"), body);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QVERIFY(box->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(box->windowType(), Qt::Dialog);
        QVERIFY(box->windowHandle()->transientParent() == m_window.windowHandle());
        QVERIFY(box->isModal());
        DialogFrame* frame = DialogFrame::of(box);
        QVERIFY(frame);
        QCOMPARE(frame->titleLabel()->text(), QStringLiteral("Norvale"));
        QVERIFY(frame->closeButton()->isVisible());
        QVERIFY(!frame->closeButton()->accessibleName().isEmpty());
        // Placed once it had its size, not with the toolkit's first guess.
        QVERIFY2(centredOn(box->frameGeometry(), m_window.frameGeometry()),
            qPrintable(QStringLiteral("box %1,%2 %3x%4")
                           .arg(box->x())
                           .arg(box->y())
                           .arg(box->width())
                           .arg(box->height())));
        // The text lies below the header, inside the border, and whole.
        for (QLabel* label : box->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!label->isVisible())
                continue;
            QVERIFY(label->geometry().top() >= DialogFrame::kHeaderHeight);
            QVERIFY(box->rect().contains(label->geometry()));
            QVERIFY2(label->width() >= label->minimumSizeHint().width(), qPrintable(label->text()));
            // No stock picture: the text starts near the left edge.
            QVERIFY2(label->x() <= 40, qPrintable(QString::number(label->x())));
        }
        QTest::mouseClick(frame->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!box->isVisible());
        delete child;
    }

    // The toolkit's box gives itself a plain dialog's flags when its modality is set; it keeps the
    // program's frame, and the default button it had.
    void boxKeepsItsFrameWhenItsModalityChanges_data()
    {
        QTest::addColumn<int>("modality");
        QTest::newRow("application") << int(Qt::ApplicationModal);
        QTest::newRow("window") << int(Qt::WindowModal);
    }

    void boxKeepsItsFrameWhenItsModalityChanges()
    {
        QFETCH(int, modality);
        std::unique_ptr<QMessageBox> box(
            MessageBox::create(&m_window, QMessageBox::Warning, QStringLiteral("T"), QStringLiteral("body"),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No));
        box->setWindowModality(Qt::WindowModality(modality));
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QVERIFY(box->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(box->windowHandle()->flags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
        QVERIFY(centredOn(box->frameGeometry(), m_window.frameGeometry()));
    }

    // The waiting box: its text under the header, the bar below the text, the whole box on the screen
    // and in the middle of its window.
    void progressBoxIsWholeAndCentred()
    {
        std::unique_ptr<QProgressDialog> box(MessageBox::createProgress(&m_window, QStringLiteral("Norvale"),
            QStringLiteral("Waiting for the students to get ready..."), 100));
        box->setWindowModality(Qt::WindowModal);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QVERIFY(box->windowHandle()->transientParent() == m_window.windowHandle());
        QVERIFY(centredOn(box->frameGeometry(), m_window.frameGeometry()));
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(box->frameGeometry()));
        QLabel* label = box->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        QProgressBar* bar = box->findChild<QProgressBar*>();
        QVERIFY(label && bar);
        QVERIFY(label->geometry().top() >= DialogFrame::kHeaderHeight);
        QVERIFY(label->height() >= label->sizeHint().height());
        QVERIFY(bar->geometry().top() >= label->geometry().bottom());
        QVERIFY(box->rect().contains(bar->geometry()));
        QCOMPARE(DialogFrame::of(box.get())->titleLabel()->text(), QStringLiteral("Norvale"));
        // Without a cancel button it cannot be closed either.
        QVERIFY(!DialogFrame::of(box.get())->closeButton()->isVisible());
    }

    // A notice's first line that does not fit its row ends in an ellipsis within the row; the row
    // keeps the whole text.
    void noticePreviewIsElided_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("elided");
        QTest::newRow("short") << QStringLiteral("Hello") << false;
        QTest::newRow("long latin") << QStringLiteral("The holiday timetable stays as it was; ").repeated(4)
                + QStringLiteral("end")
                                    << true;
        QTest::newRow("long chinese")
            << QStringLiteral("假期期间课程照常进行，如需调整请提前联系老师。") << true;
    }

    void noticePreviewIsElided()
    {
        QFETCH(QString, content);
        QFETCH(bool, elided);
        ListItemMsg row;
        row.resize(280, 66);
        NoticeEntity notice;
        notice.title = QStringLiteral("Timetable");
        notice.content = content;
        row.setNotice(notice);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        auto* label = row.findChild<QLabel*>(QStringLiteral("contentLabel"));
        QVERIFY(label);
        QCOMPARE(row.contentText(), content);
        QCOMPARE(label->text().endsWith(QChar(0x2026)), elided);
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width());
        if (!elided)
            QCOMPARE(label->text(), content);
        // A wider row shows more of the text.
        const int shown = label->text().size();
        row.resize(600, 66);
        QTRY_VERIFY(label->text().size() >= shown);
    }

    // The line chooser is as large as what it shows: every control inside it, no wide empty margins.
    void lineChooserFitsItsContent()
    {
        NetLinkSetting dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QRect used;
        for (QWidget* widget : dialog.findChildren<QWidget*>()) {
            if (!widget->isVisible() || widget->objectName().startsWith(QLatin1String("widget")))
                continue;
            const QRect at(widget->mapTo(&dialog, QPoint(0, 0)), widget->size());
            QVERIFY2(dialog.rect().contains(at), qPrintable(widget->objectName()));
            used |= at;
        }
        QVERIFY2(dialog.width() - used.width() <= 60 && dialog.height() - used.height() <= 60,
            qPrintable(QStringLiteral("dialog %1x%2, content %3x%4")
                           .arg(dialog.width())
                           .arg(dialog.height())
                           .arg(used.width())
                           .arg(used.height())));
    }

    // The settings dialog belongs to the lobby (transient, modal) and shows the close choice in
    // force: minimise when nothing is stored.
    void settingsBelongToTheLobbyAndShowTheCloseChoice()
    {
        SettingWidget dialog(&m_window);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.isWindow());
        QVERIFY(dialog.windowHandle()->transientParent() == m_window.windowHandle());
        QTest::mouseClick(
            dialog.findChild<QPushButton*>(QStringLiteral("pushButtonSetting")), Qt::LeftButton);
        const bool shown = dialog.findChild<QRadioButton*>(QStringLiteral("minRadioButton"))->isChecked()
            || dialog.findChild<QRadioButton*>(QStringLiteral("exitRadioButton"))->isChecked();
        QVERIFY(shown);
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("labelHeading"))->text(), dialog.windowTitle());
    }

    // The chat's picture dialog opens in the user's Pictures folder, or the home folder where there
    // is none, and writes the files' dates in the interface language (Chinese in this program).
    void pictureDialogStartsInPicturesWithLocalDates_data()
    {
        QTest::addColumn<bool>("havePictures");
        QTest::newRow("Pictures folder") << true;
        QTest::newRow("no Pictures folder") << false;
    }

    void pictureDialogStartsInPicturesWithLocalDates()
    {
        QFETCH(bool, havePictures);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qunsetenv("XDG_CONFIG_HOME");
        const QString pictures = home.filePath(QStringLiteral("Pictures"));
        if (havePictures)
            QVERIFY(QDir().mkpath(pictures));
        const QString expected = havePictures ? pictures : QDir::homePath();
        QCOMPARE(QDir(PictureFileDialog::startFolder()), QDir(expected));
        QFile picture(QDir(expected).filePath(QStringLiteral("a.png")));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        const QDateTime stamp(QDate(2026, 3, 7), QTime(9, 5));
        QVERIFY(picture.setFileTime(stamp, QFileDevice::FileModificationTime));
        picture.close();

        PictureFileDialog dialog(&m_window, QStringLiteral("Pictures"), QStringLiteral("Images (*.png)"));
        QCOMPARE(QDir(dialog.directory()), QDir(expected));
        QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(dialog.locale().language(), QLocale::Chinese);
        QVERIFY(dialog.proxyModel());
        // The date the list shows for the picture is the interface locale's.
        const QString shown = QLocale(QLocale::Chinese, QLocale::China).toString(stamp, QLocale::ShortFormat);
        QAbstractItemModel* list = dialog.proxyModel();
        QModelIndex row;
        QTRY_VERIFY_WITH_TIMEOUT((row = findFile(list, dialog, QStringLiteral("a.png"))).isValid(), 5000);
        QCOMPARE(list->index(row.row(), 3, row.parent()).data().toString(), shown);
        qputenv("HOME", oldHome);
    }

private:
    // The row of a file of the dialog's folder in its (proxy) list, once the list has read it.
    static QModelIndex findFile(QAbstractItemModel* list, const QFileDialog& dialog, const QString& name)
    {
        auto* proxy = qobject_cast<QAbstractProxyModel*>(list);
        auto* files = proxy ? qobject_cast<QFileSystemModel*>(proxy->sourceModel()) : nullptr;
        if (!files)
            return QModelIndex();
        const QModelIndex source = files->index(dialog.directory().filePath(name));
        return source.isValid() ? proxy->mapFromSource(source) : QModelIndex();
    }

    QWidget m_window;
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
