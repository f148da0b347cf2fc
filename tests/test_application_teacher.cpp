#include "mgr/teacherapplication.h"
#include "role/buildrole.h"
#include "support/testsupport.h"
#include "utility/settingsutil.h"
#include "widget/login/teacherloginwidget.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The teacher program: the same sources, the other role constant.
class TestApplicationTeacher : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(TestSupport::resetUserFolders()); }

    void roleConstant()
    {
        QCOMPARE(isStudentApp(), 0);
        QVERIFY(
            SettingsUtil::getApplicationName().endsWith(QLatin1String("teacherstudent_teaching_platform")));
    }

    void teacherLoginWindow()
    {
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
        QScopedPointer<teacherloginwidget> owner(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->findChild<QLineEdit*>("editMobile")->placeholderText(), QStringLiteral("Email"));

        window->findChild<QLineEdit*>("editMobile")->setText(QStringLiteral("t@example.org"));
        window->findChild<QPushButton*>("btnLogin")->click();
        QCOMPARE(window->errorText(), QStringLiteral("empty password"));
    }
};

QTEST_MAIN(TestApplicationTeacher)
#include "test_application_teacher.moc"
