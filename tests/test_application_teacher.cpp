#include "mgr/singleton.h"
#include "mgr/teacherapplication.h"
#include "mgr/teachercurrentuser.h"
#include "mgr/zodevicemgr.h"
#include "role/buildrole.h"
#include "standin-server/standinapi.h"
#include "support/standinclient.h"
#include "support/testsupport.h"
#include "utility/settingsutil.h"
#include "widget/login/teacherloginwidget.h"
#include "widget/teacher/teachercoursemainwidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

// The teacher program: the same sources, the other role constant.
class TestApplicationTeacher : public QObject
{
    Q_OBJECT
    StandInApi m_api;

private slots:
    void initTestCase()
    {
        // The live engine that the login starts runs on its virtual devices.
        qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
        QVERIFY(TestSupport::resetUserFolders());
        // The first-run device test has a test of its own; here each lobby opens at once.
        ZoDeviceMgr::instance()->setDeviceConfig(QStringLiteral("hasDeviceChecked"), QStringLiteral("1"));
        QVERIFY(StandInClient::start(m_api));
    }

    void roleConstant()
    {
        QCOMPARE(isStudentApp(), 0);
        QVERIFY(
            SettingsUtil::getApplicationName().endsWith(QLatin1String("teacherstudent_teaching_platform")));
    }

    void teacherLoginWindow()
    {
        // The array owns a writable buffer, because argv holds plain char pointers that a literal
        // could not supply. The closing nullptr is not counted, so argc is 1.
        QByteArray program("norvale-teacher");
        char* argv[] = {program.data(), nullptr};
        TeacherApplication application;
        application.run(1, argv);
        teacherloginwidget* window = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* login = qobject_cast<teacherloginwidget*>(widget))
                window = login;
        }
        QVERIFY2(window, "the teacher application shows no teacher login window");
        // Declared after the application, the owner deletes the window first when the test ends,
        // which also keeps it out of the next test's scan of top-level widgets.
        QScopedPointer<teacherloginwidget> owner(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->findChild<QLineEdit*>("editMobile")->placeholderText(), QStringLiteral("Email"));

        // With the email filled in, the empty password is what stops the click, and the error is
        // readable at once without waiting.
        window->findChild<QLineEdit*>("editMobile")->setText(QStringLiteral("t@example.org"));
        window->findChild<QPushButton*>("btnLogin")->click();
        QCOMPARE(window->errorText(), QStringLiteral("empty password"));
    }

    // The teacher's sign-in goes to the teacher login and ends in the teacher's lobby.
    void teacherSignsInToTheTeacherLobby()
    {
        TeacherApplication application;
        // The QPointer turns null when the window is destroyed; the wait below uses that as the
        // sign that the login has finished.
        QPointer<teacherloginwidget> window(
            qobject_cast<teacherloginwidget*>(application.navigator().showLoginWidget(nullptr)));
        QVERIFY(window);
        QVERIFY(window->isVisible());
        window->findChild<QLineEdit*>("editMobile")->setText(StandInApi::demoTeacher().username);
        window->findChild<QLineEdit*>("editPassword")->setText(StandInApi::demoTeacher().password);
        window->findChild<QPushButton*>("btnLogin")->click();

        TeacherCourseMainWidget* lobby = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 10000);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<TeacherCourseMainWidget*>(widget))
                lobby = found;
        }
        QVERIFY(lobby);
        QCOMPARE(application.navigator().lobby(), lobby);
        QScopedPointer<TeacherCourseMainWidget> owner(lobby);
        QVERIFY(lobby->isVisible());
        QCOMPARE(Singleton<TeacherCurrentUser>::instance()->getUserId(), StandInApi::demoTeacher().id);
        QCOMPARE(lobby->findChild<QLabel*>("name")->text(), StandInApi::demoTeacher().nickname);
        // One click makes one request to the teacher's login path.
        QCOMPARE(m_api.callsTo(QStringLiteral("/PcTeacher/login")).size(), 1);
    }
};

QTEST_MAIN(TestApplicationTeacher)
#include "test_application_teacher.moc"
