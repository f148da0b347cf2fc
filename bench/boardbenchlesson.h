#pragma once

// The start the board benchmarks share: this process signed in as one student of a lesson on a
// private broker that also admits the peer helper, and a three-page courseware document both open.

#include "biz/im/mqtt/mqttimsdk.h"
#include "support/impeer.h"
#include "support/signedinstudent.h"
#include "support/testpdf.h"

#include <QSizeF>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>

class BoardBenchLesson
{
public:
    // Starts the broker with self and peer admitted, signs self in to classId and writes the
    // document. False, with the reason on stderr, when either fails.
    bool start(const QString& self, const QString& peer, const QString& classId)
    {
        m_self.broker().addUser(self, QStringLiteral("key"));
        m_self.broker().addUser(MqttImSdk::userNameFor(self), QStringLiteral("session"));
        ImPeer::admit(m_self.broker(), peer);
        QString error;
        if (!m_self.start(self, classId, &error)) {
            std::fprintf(stderr, "broker: %s\n", qPrintable(error));
            return false;
        }
        if (!TestPdf::write(pdf(), 3, QSizeF(595, 842), true)) {
            std::fprintf(stderr, "courseware: cannot write %s\n", qPrintable(pdf()));
            return false;
        }
        return true;
    }

    MosquittoBroker& broker() { return m_self.broker(); }
    // The courseware document (in a folder removed with this object).
    QString pdf() const { return m_dir.filePath(QStringLiteral("lesson.pdf")); }

private:
    SignedInStudent m_self;
    QTemporaryDir m_dir;
};
