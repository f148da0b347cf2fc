// The login window as a user meets it at the keyboard: what is typed as it opens goes into the phone
// field; the title bar's buttons come after the form in the tab order; the network line chooser
// opens from its button by mouse and by keyboard, never from a stray key.

#include "mgr/studentapplication.h"
#include "standin-server/standinapi.h"
#include "support/standinclient.h"
#include "support/testsupport.h"
#include "widget/login/baseloginwidget.h"
#include "widget/netlinksetting.h"
#include "widget/windownavigator.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

namespace {

// Notes every opening of the line chooser and closes it again with its Cancel button (the chooser
// waits in an event loop of its own, which would hold the test).
class ChooserWatch : public QObject
{
public:
    ChooserWatch()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* chooser = qobject_cast<NetLinkSetting*>(window);
                if (!chooser || !chooser->isVisible())
                    continue;
                ++opened;
                chooser->findChild<QPushButton*>(QStringLiteral("pushButtonCancel"))->click();
            }
        });
        m_timer.start(20);
    }
    int opened = 0;

private:
    QTimer m_timer;
};

QString focusName()
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("(none)");
}

} // namespace

class TestLoginWindow : public QObject
{
    Q_OBJECT
    StandInApi m_api;
    // The student program's windows (its managers are not started).
    StudentApplication m_application;
    QPointer<baseloginwidget> m_login;

    // The login window as the program opens it, active.
    QWindow* openLogin()
    {
        m_login = m_application.navigator().showLoginWidget(nullptr);
        if (!m_login || !QTest::qWaitForWindowActive(m_login))
            return nullptr;
        return m_login->windowHandle();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(TestSupport::resetUserFolders());
        // The chooser measures the lines: they all lead to the stand-in.
        QVERIFY(StandInClient::start(m_api));
    }

    void cleanup() { delete m_login.data(); }

    // Typed at once, digits and a space go into the phone field; nothing opens the line chooser.
    void typingAsTheWindowOpensGoesIntoThePhoneField()
    {
        ChooserWatch chooser;
        QWindow* window = openLogin();
        QVERIFY(window);
        QCOMPARE(focusName(), QStringLiteral("editMobile"));
        for (const char key : QByteArray("1380000"))
            QTest::keyClick(window, key);
        QTest::keyClick(window, Qt::Key_Space);
        QTest::keyClick(window, '1');
        QCOMPARE(m_login->findChild<QLineEdit*>(QStringLiteral("editMobile"))->text(),
            QStringLiteral("1380000 1"));
        QCOMPARE(chooser.opened, 0);
    }

    // Tab goes through the form first (password next), then reaches the line chooser's button;
    // Space there opens the chooser, as a click on the button does.
    void theLineChooserIsReachableAfterTheForm()
    {
        ChooserWatch chooser;
        QWindow* window = openLogin();
        QVERIFY(window);
        QStringList order;
        while (order.size() < 12 && focusName() != QLatin1String("settingNetLink")) {
            QTest::keyClick(window, Qt::Key_Tab);
            order << focusName();
        }
        QCOMPARE(order.value(0), QStringLiteral("editPassword"));
        QVERIFY2(order.last() == QLatin1String("settingNetLink"), qPrintable(order.join(QLatin1Char(' '))));
        QVERIFY2(
            !order.contains(QStringLiteral("closePushButton")), qPrintable(order.join(QLatin1Char(' '))));
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(chooser.opened, 1);

        QTest::mouseClick(m_login->findChild<QPushButton*>(QStringLiteral("settingNetLink")), Qt::LeftButton);
        QCOMPARE(chooser.opened, 2);
    }
};

QTEST_MAIN(TestLoginWindow)
#include "test_loginwindow.moc"
