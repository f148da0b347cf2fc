#pragma once

#include <QString>

// This process in a lesson's two message services, entered by hand as a test or benchmark needs it
// without the class page: each transport initialised, logged in, then joined to the lesson (the
// signalling channel, both MQTT subscriptions: the own peer topic and the class topic). Every step
// waits, bounded, for the transport to report it; the broker comes from the environment.
class LessonTransports
{
public:
    enum Transport
    {
        Signalling = 0x1,
        Mqtt = 0x2,
        Both = Signalling | Mqtt,
    };

    // uid in the lesson classId, with the signalling key and MQTT password its broker account has.
    LessonTransports(const QString& classId, const QString& uid,
        const QString& signallingKey = QStringLiteral("key"),
        const QString& mqttPassword = QStringLiteral("session"));

    // Initialises and logs in the given transports, then joins the lesson on them. False, with the
    // step that did not come in error(), when one did not come within timeoutMs.
    bool enter(int transports = Both, int timeoutMs = 15000);
    // The first half of enter: initialised and logged in, not joined.
    bool logIn(int transports, int timeoutMs = 15000);
    // The second half: joined (the transports logged in already).
    bool join(int transports, int timeoutMs = 15000);

    QString error() const { return m_error; }

private:
    QString m_classId;
    QString m_uid;
    QString m_signallingKey;
    QString m_mqttPassword;
    QString m_error;
};
