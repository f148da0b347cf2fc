#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

// Collects every Qt log message while it exists (from any thread), so a test can look at the lines
// a piece of code wrote, or make sure a secret never reached one.
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    QStringList messages() const;
    void clear();
    // True when some line contains `text`.
    bool contains(const QString& text) const;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    mutable QMutex m_mutex;
    QStringList m_messages;
    QtMessageHandler m_previous = nullptr;
};
