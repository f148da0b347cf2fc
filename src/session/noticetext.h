#pragma once

#include "biz/httpapi/entity/lobbyentity.h"

#include <QList>
#include <QString>
#include <QUrl>

// What the notice windows do with the server's notices, apart from showing them: reading a reply's
// list, making a notice's text safe to show, and opening the links a notice carries.
namespace NoticeText {

// Longest notice text shown; the rest is cut before the text is laid out.
constexpr int kMaxChars = 64 * 1024;

// The notices of a "/Public/norvaleNotice" or "/Public/allNotice" reply, in server order; empty when
// the reply cannot be read or its data is not a list.
QList<NoticeEntity> readList(const QString& response);

// The notice text as HTML that is safe for a text browser: rich text keeps its formatting and its
// http(s) links, but loses pictures, style sheets and every other kind of link (file, javascript,
// relative addresses...); plain text is shown as it stands. Cut at kMaxChars first.
QString safeHtml(const QString& content);

// The first line of the notice's text with something in it, as plain text (the row's preview).
QString firstLine(const QString& content);

// Whether a link of a notice may be opened: an http or https address with a host.
bool isOpenable(const QUrl& url);
// Logs the click ("Url Clicked from Browser: ") and opens an openable link in the desktop's
// browser through the page opener; any other link is refused and logged. True when it was opened.
bool openLink(const QUrl& url);

} // namespace NoticeText
