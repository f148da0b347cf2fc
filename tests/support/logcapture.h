#pragma once

#include <QString>
#include <QStringList>

// Collects every log line written while it lives (and passes each on to the handler that was
// installed before, so QtTest still sees them).
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    int count(const QString& part) const;
    bool contains(const QString& part) const { return count(part) > 0; }
};
