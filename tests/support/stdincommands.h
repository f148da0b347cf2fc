#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <functional>

class QSocketNotifier;

// The command channel of a helper program: one JSON object a line on standard input, each handed to
// the handler on the event loop. When the test closes the input, the application quits.
class StdinCommands : public QObject
{
public:
    using Handler = std::function<void(const QJsonObject&)>;
    explicit StdinCommands(Handler handler, QObject* parent = nullptr);

private:
    void readAvailable();

    Handler m_handler;
    QSocketNotifier* m_input = nullptr;
    QByteArray m_pending;
};
