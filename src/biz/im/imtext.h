#pragma once

#include "utility/logtext.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Received classroom texts come from other members and the network: these helpers keep them from
// flooding the log and parse each one once.
namespace ImText {

// How much of an untrusted text a log or action-log line carries, and the cut itself.
using LogText::cut;
using LogText::cutUtf8;
using LogText::kMaxLoggedChars;

// The top-level object of a JSON text; an empty object when the text is not JSON (the parse error
// is logged with the text cut) or not an object.
QJsonObject parseObject(const QByteArray& utf8);

// The string value of "key": "..." found in the first or last few kilobytes of a JSON text that is
// too large to parse (a hint for a log line); empty when not found.
QString peekString(const char* data, qsizetype size, const char* key);

} // namespace ImText
