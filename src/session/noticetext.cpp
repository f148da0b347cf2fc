/*
 * Turns the notices of a server reply into text to show and links to open. safeHtml and firstLine
 * both cut a notice to kMaxChars and parse rich text in a document that loads no resources; one
 * returns HTML, the other a plain preview. isOpenable is the single rule for links, applied when
 * safeHtml strips anchors and again when openLink handles a click.
 */
#include "session/noticetext.h"

#include "biz/httpapi/entity/httpentity.h"
#include "biz/httpapi/webpageopener.h"
#include "utility/jsonutil.h"
#include "utility/logtext.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QVector>
#include <QtDebug>

namespace NoticeText {

namespace {

// A document that never loads anything a text names (pictures, style sheets): sanitising must not
// read local files or stall on a large one.
class InertDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

} // namespace

QList<NoticeEntity> readList(const QString& response)
{
    HttpEntity<QList<NoticeEntity>> reply;
    if (!fromJson(response, reply))
        return {};
    return reply.data;
}

bool isOpenable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

QString safeHtml(const QString& content)
{
    // The cut bounds what setHtml has to parse. It may fall inside a tag, but the rich result is
    // written anew by toHtml, not copied from the input.
    const QString text = content.left(kMaxChars);
    // convertFromPlainText escapes markup characters, so a text such as "2 < 3" is shown
    // literally.
    if (!Qt::mightBeRichText(text))
        return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);

    InertDocument document;
    document.setHtml(text);
    // Pictures go; links that may not be opened become plain text. Ranges are collected first and
    // changed from the end, so that removing a picture does not move the ranges still to change.
    struct Range
    {
        int start;
        int length;
        bool picture;
        QTextCharFormat format;
    };
    QVector<Range> ranges;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            // A picture inside a link carries both formats. Testing for the picture first removes
            // it whatever its link is.
            if (format.isImageFormat())
                ranges.append({fragment.position(), fragment.length(), true, format});
            else if (format.isAnchor() && !isOpenable(QUrl(format.anchorHref())))
                ranges.append({fragment.position(), fragment.length(), false, format});
        }
    }
    // With a picture at position 5 and a refused link at 20, the link is changed first; removing
    // the picture first would move the link to 19.
    for (int i = ranges.size() - 1; i >= 0; --i) {
        const Range& range = ranges.at(i);
        QTextCursor cursor(&document);
        cursor.setPosition(range.start);
        cursor.setPosition(range.start + range.length, QTextCursor::KeepAnchor);
        if (range.picture) {
            cursor.removeSelectedText();
            continue;
        }
        // setCharFormat replaces the whole format, so the fragment's own one is the starting point
        // and bold or size survive. Colour and underline go with the anchor, so the text no longer
        // looks like a link.
        QTextCharFormat plain = range.format;
        plain.clearProperty(QTextFormat::IsAnchor);
        plain.clearProperty(QTextFormat::AnchorHref);
        plain.clearProperty(QTextFormat::AnchorName);
        plain.clearForeground();
        plain.setFontUnderline(false);
        cursor.setCharFormat(plain);
    }
    return document.toHtml();
}

QString firstLine(const QString& content)
{
    QString text = content.left(kMaxChars);
    if (Qt::mightBeRichText(text)) {
        InertDocument document;
        document.setHtml(text);
        text = document.toPlainText();
    }
    // A picture leaves this placeholder in the plain text. Left in, it would count as content, and
    // a notice that starts with a picture would get a preview without words.
    text.remove(QChar::ObjectReplacementCharacter);
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    // A "\r\n" pair becomes two newlines; the empty line between them is skipped by the loop.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.simplified();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return QString();
}

bool openLink(const QUrl& url)
{
    // This text is for the log lines only; the page opener gets the full, encoded address.
    const QString address = LogText::cut(url.toString());
    qInfo("Url Clicked from Browser: %s", qUtf8Printable(address));
    if (!isOpenable(url)) {
        qWarning("notice link not opened: only http and https pages open (%s)", qUtf8Printable(address));
        return false;
    }
    return WebPageOpener::openPage(url.toString(QUrl::FullyEncoded), QStringLiteral("notice link"));
}

} // namespace NoticeText
