#pragma once

#include <QObject>
#include <QString>

// Remembers a restart: whether this process was started to re-enter a lesson, and which lesson
// (kept up to date by every class start). Used on the GUI thread only.
class AppRestart : public QObject
{
    Q_OBJECT
public:
    void setAppRestart(bool restarted);
    bool isAppRestart() const { return m_isAppRestart; }

    void setCurClassId(const QString& classId);
    QString getCurClassId() const { return m_curClassId; }

private:
    QString m_curClassId;
    bool m_isAppRestart = false;
};
