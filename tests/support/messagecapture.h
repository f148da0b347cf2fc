#pragma once

#include <QStringList>

// The Qt log messages written while it exists (from any thread), so a test can look at the lines a
// piece of code wrote, or make sure a secret never reached one. A scoped view over LogCollector.
class MessageCapture
{
public:
    MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    QStringList messages() const;
    void clear();
    // True when some line contains `text`.
    bool contains(const QString& text) const;

private:
    int m_start = 0; // lines of the whole run written before this capture began
};
