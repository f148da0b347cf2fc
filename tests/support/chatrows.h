#pragma once

#include <QJsonArray>
#include <QJsonObject>

class WidgetMessage;

// Describes the rows of a chat panel for the chat tests and the chat peer helper.
namespace ChatRows {

// One object per row, in the order shown: {side ("left" or "right"), type (1 text, 2 picture),
// text (the bubble's text), plain and namePlain (true when bubble / name show plain text), name, picture
// (what the enlarged view opens), background (the thumbnail label's style sheet), state (right rows: 0
// sending, 1 failed, 2 sent), msgId, height}.
QJsonArray describe(const WidgetMessage* panel);
// The rows of one side.
QJsonArray side(const QJsonArray& rows, const QString& side);

} // namespace ChatRows
