#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

// The helper programs' end of the line protocol they speak with the test that starts them (ImPeer,
// ChannelMember): commands come as one JSON object a line on standard input ({"cmd": name,
// field: value...}), events go back as one JSON object a line on standard output ({"event": name,
// "args": [...]}).
namespace LineProtocol {
// Writes the event line {"event": event, "args": args} and flushes it at once.
void report(const QString& event, const QJsonArray& args = {});
// The text of a command's field (empty when it has none).
QString arg(const QJsonObject& command, const char* key);
} // namespace LineProtocol

// Reads the commands: each one is handed to the handler on the event loop. When the test closes
// the input, the closing step runs (if any) and the application quits.
class LinePeer : public QObject
{
public:
    using Handler = std::function<void(const QJsonObject&)>;
    explicit LinePeer(Handler handler, QObject* parent = nullptr);

    void setClosingStep(std::function<void()> step) { m_closing = std::move(step); }

private:
    void readAvailable();

    Handler m_handler;
    std::function<void()> m_closing;
    QSocketNotifier* m_input = nullptr;
    QByteArray m_pending;
};
