#pragma once

#include "utility/logtext.h"

#include <QByteArray>
#include <QMap>
#include <QString>

// Request and reply logging exists for diagnosis and must never carry credentials. These helpers
// replace secret values with a fixed placeholder before anything reaches a log line or the action
// log: request parameters, URL queries, cookie headers and the members of JSON replies.
namespace HttpLogMask {

// The text written in place of a secret value, and the names whose values are secret (shared with
// the log handler, which masks them in every line).
using LogText::isSecretName;
using LogText::placeholder;

// True for a header whose value is a credential (Cookie, Set-Cookie, Authorization).
bool isSecretHeader(const QByteArray& name);

// The parameters with secret values masked.
QMap<QString, QString> maskParams(const QMap<QString, QString>& params);

// The parameters as "key:%1, value:%2" per entry, in key order, joined with nothing between them,
// secret values masked.
QString paramsToLogString(const QMap<QString, QString>& params);

// The URL with the values of secret query items masked; everything else is kept as it stands.
QString maskUrl(const QString& url);

// A form or query text ("a=1&password=x") with secret values masked.
QString maskQueryText(const QString& query);

// A reply text for the log: maskResponseJson cut to a bounded length, or "<hidden, N bytes>" when
// the whole reply is a credential.
QString maskResponseText(const QString& response, bool wholeReplyIsSecret);
// A JSON reply with every secret member masked at any depth; text that is not JSON as it is.
QString maskResponseJson(const QString& response);

// True when the last path segment of the URL names a reply that carries credentials as a whole
// (login, class information, key renewal, fast-login token).
bool isCredentialReplyUrl(const QString& url);

} // namespace HttpLogMask
