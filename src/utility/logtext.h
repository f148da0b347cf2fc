#pragma once

#include <QByteArray>
#include <QString>

// Text from outside (a server reply, a received message) as it may stand in a log or action-log
// line: cut after a few kilobytes, with the full size named, so that no peer can fill the logs.
namespace LogText {
constexpr int kMaxLoggedChars = 2048;

QString cut(const QString& text);
QString cutUtf8(const QByteArray& utf8);
} // namespace LogText
