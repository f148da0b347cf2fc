// The teacher build signs in on the web site through its own fast-login page.
#include "biz/httpapi/baseapis.h"
#include "role/buildrole.h"

#include <QtTest>

class TestBaseApisTeacher : public QObject
{
    Q_OBJECT

private slots:
    void teacherFastLoginPath()
    {
        QCOMPARE(isStudentApp(), 0);
        BaseApis::setNetLinkType(NETLINK_US);
        const QString base = BaseApis::getServerBaseUrl(NETLINK_US, true);
        QCOMPARE(BaseApis::getFastLoginUrl("tok", QString()), base + "/Web/Index/fast_login_tch?token=tok");
        QVERIFY(BaseApis::getFastLoginUrl("tok", "/teacher/tplus?cid=5")
                    .startsWith(base + "/Web/Index/fast_login_tch?token=tok&url="));
    }
};

QTEST_MAIN(TestBaseApisTeacher)
#include "test_baseapis_teacher.moc"
