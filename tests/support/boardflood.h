#pragma once

#include "mgr/message/immsgtype.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/message/whiteboardmsg.h"
#include "mgr/singleton.h"

#include <QString>

// A hostile member's whiteboard messages for the floods of tests and benchmarks: built as this
// process's message layer builds a message of `sender` and sent as a member's client sends it, on
// the signalling channel (when this process is in it) and on the lesson's MQTT topic, with this
// process's own transports (in the lesson first, e.g. with LessonTransports).
namespace BoardFlood {
// One stroke message of `points` points wandering over the page (page units), pen `width`.
DrawUnitData stroke(const QString& classId, int page, int points, int width);
// One text box of `chars` characters.
WBTextData text(const QString& classId, int page, int chars);
// The message on the signalling channel and the lesson's MQTT topic.
void publishText(const QString& envelope);
template <typename T> void publish(const T& payload, IMMsgType type, const QString& sender)
{
    publishText(Singleton<SendAndReceiveMsg>::instance()->buildMsg(payload, type, sender).first);
}
// `count` ordinary strokes (30 points, pen 3) on the page, the event loop turned now and then so
// the MQTT client keeps sending.
void strokes(const QString& classId, const QString& sender, int page, int count);
// Waits (bounded) until both transports have handed everything to the broker; false on a time-out.
bool settle(int timeoutMs);
} // namespace BoardFlood
