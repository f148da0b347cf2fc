/*
 * Pins the two broker strings built from a user id: 88 must give client_teacher_88 and
 * username_teacher_88, so only the prefixes differ.
 */
#include "biz/im/mqtt/mqttimsdk.h"

#include <QtTest>

// The teacher program's identity at the broker.
class TestMqttImSdkTeacher : public QObject
{
    Q_OBJECT
private slots:
    void identityFollowsTheTeacherRole()
    {
        QCOMPARE(MqttImSdk::clientIdFor(QStringLiteral("88")), QStringLiteral("client_teacher_88"));
        QCOMPARE(MqttImSdk::userNameFor(QStringLiteral("88")), QStringLiteral("username_teacher_88"));
    }
};

QTEST_GUILESS_MAIN(TestMqttImSdkTeacher)
#include "test_mqttimsdk_teacher.moc"
