#pragma once

#include "platform/moduleapi.h"

#include <QByteArray>
#include <QString>

// Text from outside (a server reply, a received message) as it may stand in a log or action-log
// line: cut after a few kilobytes, with the full size named, so that no peer can fill the logs.
namespace LogText {
constexpr int kMaxLoggedChars = 2048;

QString cut(const QString& text);
QString cutUtf8(const QByteArray& utf8);

// The text written in place of a secret value.
QString placeholder();
// True for a parameter, query item or JSON member whose value is a credential: passwords and their
// hashes, tokens, signatures, keys, session ids and cookies (case-insensitive).
bool isSecretName(const QString& name);
// The line with the value of every "name=value" whose name is secret replaced by the placeholder,
// also where the "=" is percent-encoded ("%3D", as in an address inside another address's query).
// A value ends at white space, a quote, "&" (or "%26"), "#", ";", ",", "<", ">" or a closing
// bracket. Everything else stays as it stands.
NORVALE_MODULE_API QString maskSecrets(const QString& line);
} // namespace LogText
