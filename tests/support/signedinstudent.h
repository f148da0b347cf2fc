#pragma once

#include "support/mosquittobroker.h"

#include <QString>

// The common start of a classroom test: a private broker that this process's transports (and the
// peers it starts) point at, and this process signed in as one student of one lesson.
class SignedInStudent
{
public:
    // Starts the broker, points the transports at it and signs uid in to the lesson classId. False,
    // with the reason in error, when the broker did not start.
    bool start(const QString& uid, const QString& classId, QString* error = nullptr);

    MosquittoBroker& broker() { return m_broker; }

    // The sign-in alone: uid becomes the current student (its login record) and classId the lesson of
    // the member list.
    static void signIn(const QString& uid, const QString& classId);

private:
    MosquittoBroker m_broker;
};
