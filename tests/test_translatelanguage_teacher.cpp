/*
 * Checks the teacher build's side of the language rules: lookups by role give English, and
 * initialising the translations installs none.
 */
#include "mgr/languageinternationalization.h"
#include "utility/translatelanguage.h"

#include <QtTest>

class TestTranslatelanguageTeacher : public QObject
{
    Q_OBJECT
private slots:
    void teacherBuildReadsEnglishByRole()
    {
        QCOMPARE(
            Translatelanguage::instance()->getText(QStringLiteral("cancel"), 0), QStringLiteral("Cancel"));
        // An explicit type still wins over the role.
        QCOMPARE(Translatelanguage::instance()->getText(QStringLiteral("cancel"), 2), QStringLiteral("取消"));
    }

    void teacherBuildInstallsNoTranslation()
    {
        LanguageInternationalization::instance()->init();
        // Qt's own texts therefore stay in their English source form.
        QVERIFY(!LanguageInternationalization::instance()->installedTranslator());
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    }
};

QTEST_GUILESS_MAIN(TestTranslatelanguageTeacher)
#include "test_translatelanguage_teacher.moc"
