/*
 * Changes single properties in a widget's style sheet: the sheet is parsed into sections, one
 * property is set and the text is written back. StyleSheetScanner walks the characters and hands
 * each finished declaration to parseField(), which splits it into key and value. Comments and text
 * that does not split are kept as raw entries, so that toStyleSheet() can write them out again in
 * their place. The colour and image helpers build a one-declaration style and pass it through the
 * same cycle.
 */
#include "utility/widget/stylesheetutil.h"

#include "utility/stringutility.h"

#include <QWidget>
#include <QtDebug>

namespace {

// Splits a style-sheet text into rules and declarations. Braces, semicolons and colons inside
// parentheses (url(...), rgb(...)), quotes and comments are not structure.
class StyleSheetScanner
{
public:
    StyleSheetScanner(StyleSheetUtil& util, QVector<StyleSheetSection>& sections)
        : m_util(util)
        , m_sections(sections)
    {
    }

    // Reads a whole sheet. Returns whether any "{" was seen.
    bool scanSheet(const QString& text)
    {
        // Buffer, quote state and parenthesis depth are not reset here, so a scanner is good for
        // one text; the callers make a new one for each scan.
        m_inside = false;
        scan(text);
        // The text ended inside a rule: "QLabel { color:red" still gives a QLabel section with
        // color:red, and toStyleSheet() writes the closing brace.
        if (m_inside) {
            qWarning("rule %s is not closed, kept", qUtf8Printable(m_current.selector));
            m_util.parseField(m_buffer, m_current);
            m_sections.append(m_current);
        } else if (!m_buffer.trimmed().isEmpty()) {
            // What follows the last rule, or a whole text without braces, becomes a raw section.
            StyleSheetSection rest;
            rest.selector = m_buffer.trimmed();
            rest.raw = true;
            m_sections.append(rest);
        }
        return m_sawBrace;
    }

    // Reads declarations only, as if inside a rule, into section. There is no rule to close here:
    // a "}" is a stray brace and is dropped.
    void scanDeclarations(const QString& text, StyleSheetSection& section)
    {
        // Starting inside a rule sends the characters to insideRule() without a "{" having been
        // seen.
        m_inside = true;
        m_declarationsOnly = true;
        // Works on a copy, so the selector and properties the section came with are kept when it
        // is written back.
        m_current = section;
        scan(text);
        // The last declaration may lack its ";" and still be in the buffer; parseField() ignores
        // an empty rest.
        m_util.parseField(m_buffer, m_current);
        section = m_current;
    }

private:
    void scan(const QString& text)
    {
        const int size = text.size();
        for (int i = 0; i < size; ++i) {
            const QChar c = text.at(i);
            if (!m_quote.isNull()) {
                m_buffer += c;
                // An escaped character is copied together with its backslash, so \" does not end
                // the string.
                if (c == QLatin1Char('\\') && i + 1 < size)
                    m_buffer += text.at(++i);
                else if (c == m_quote)
                    m_quote = QChar();
                continue;
            }
            if (c == QLatin1Char('/') && i + 1 < size && text.at(i + 1) == QLatin1Char('*')) {
                const int close = text.indexOf(QLatin1String("*/"), i + 2);
                const int end = close < 0 ? size : close + 2;
                takeComment(text.mid(i, end - i));
                i = end - 1;
                continue;
            }
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                m_quote = c;
                m_buffer += c;
                continue;
            }
            if (c == QLatin1Char('('))
                ++m_parens;
            else if (c == QLatin1Char(')') && m_parens > 0)
                --m_parens;
            // In url(a;b) the ";" arrives at depth 1 and is plain text. The ")" that brings the
            // depth to 0 goes on to the handlers below, which append it.
            if (m_parens > 0) {
                m_buffer += c;
                continue;
            }
            if (m_inside)
                insideRule(c);
            else
                outsideRule(c);
        }
    }

    void insideRule(QChar c)
    {
        if (c == QLatin1Char(';')) {
            m_util.parseField(m_buffer, m_current);
            m_buffer.clear();
        } else if (c == QLatin1Char('}')) {
            // The last declaration before "}" needs no ";", so it is taken from the buffer before
            // the section is stored.
            m_util.parseField(m_buffer, m_current);
            m_buffer.clear();
            // m_inside stays true on this path, so declarations after the stray brace are still
            // read.
            if (m_declarationsOnly) {
                qWarning("stray } in declarations, dropped");
                return;
            }
            m_sections.append(m_current);
            m_inside = false;
        } else {
            m_buffer += c;
        }
    }

    void outsideRule(QChar c)
    {
        if (c == QLatin1Char('{')) {
            // Tells parseStyleSheet() that the text holds rules and not bare declarations.
            m_sawBrace = true;
            m_current = StyleSheetSection();
            // simplified() turns line breaks and runs of spaces into single spaces, so a selector
            // spread over lines can match one written on a single line.
            m_current.selector = m_buffer.simplified();
            m_buffer.clear();
            m_inside = true;
        } else if (c == QLatin1Char(';') && m_buffer.trimmed().isEmpty()) {
            m_buffer.clear(); // the ";" of "};"
        } else {
            m_buffer += c;
        }
    }

    void takeComment(const QString& comment)
    {
        // A comment in the middle of a selector or declaration stays part of that text; one that
        // stands between them gets a raw entry of its own, which keeps its position.
        if (!m_buffer.trimmed().isEmpty()) {
            m_buffer += comment;
            return;
        }
        m_buffer.clear();
        if (m_inside) {
            m_current.properties.append({comment, QString(), true});
        } else {
            StyleSheetSection section;
            section.selector = comment;
            section.raw = true;
            m_sections.append(section);
        }
    }

    StyleSheetUtil& m_util;
    // Belongs to the caller and must outlive the scanner.
    QVector<StyleSheetSection>& m_sections;
    StyleSheetSection m_current;
    QString m_buffer;
    QChar m_quote;
    int m_parens = 0;
    bool m_inside = false;
    bool m_declarationsOnly = false;
    bool m_sawBrace = false;
};

} // namespace

void StyleSheetUtil::changeStyle(
    QWidget* widget, const QString& selector, const QString& key, const QString& value)
{
    if (!widget) {
        qCritical("empty widget");
        return;
    }
    QVector<StyleSheetSection> sections;
    const QString sheet = widget->styleSheet().trimmed();
    // With an empty sheet the section list stays empty and setProperty() creates the first rule.
    if (!sheet.isEmpty())
        parseStyleSheet(sheet, sections);
    setProperty(sections, selector, key, value);
    widget->setStyleSheet(toStyleSheet(sections));
}

void StyleSheetUtil::changeStyle(QWidget* widget, const QString& selector, const QString& style)
{
    if (!widget) {
        qCritical("empty widget");
        return;
    }
    // The constructor needs a section list, but scanDeclarations() fills just the section it is
    // given.
    QVector<StyleSheetSection> unused;
    StyleSheetSection declarations;
    StyleSheetScanner(*this, unused).scanDeclarations(style.trimmed(), declarations);
    for (const StyleSheetProperty& property : qAsConst(declarations.properties)) {
        if (property.raw)
            continue; // logged by parseField
        // Each declaration runs a full parse and setStyleSheet(), so a style with three properties
        // sets the widget's sheet three times.
        changeStyle(widget, selector, property.key, property.value);
    }
}

void StyleSheetUtil::setBackgroundColor(QWidget* widget, const QString& selector, const QString& color)
{
    // A null widget is passed over silently here, while changeStyle() would log it.
    if (widget)
        StyleSheetUtil().changeStyle(widget, selector, QStringLiteral("background-color:%1;").arg(color));
}

void StyleSheetUtil::setBorderImage(QWidget* widget, const QString& selector, const QString& image)
{
    if (widget)
        StyleSheetUtil().changeStyle(widget, selector, QStringLiteral("border-image:%1;").arg(image));
}

void StyleSheetUtil::setColor(QWidget* widget, const QString& selector, const QString& color)
{
    if (widget)
        StyleSheetUtil().changeStyle(widget, selector, QStringLiteral("color:%1;").arg(color));
}

void StyleSheetUtil::parseStyleSheet(const QString& sheet, QVector<StyleSheetSection>& sections)
{
    QVector<StyleSheetSection> parsed;
    // The text is first read as a sheet. "color:red" has no brace but a colon, so that result is
    // thrown away and the text is read again as the body of a "*" rule. Text with neither stays a
    // raw section.
    if (!StyleSheetScanner(*this, parsed).scanSheet(sheet) && sheet.contains(QLatin1Char(':'))) {
        // Declarations without any rule apply to the widget itself, as "* { ... }" would.
        parsed.clear();
        StyleSheetSection all;
        all.selector = QStringLiteral("*");
        StyleSheetScanner(*this, parsed).scanDeclarations(sheet, all);
        parsed.append(all);
    }
    // Appends to what the caller's list already holds.
    sections += parsed;
}

void StyleSheetUtil::parseField(const QString& field, StyleSheetSection& section)
{
    const QString text = field.trimmed();
    if (text.isEmpty())
        return;
    QString key;
    QString value;
    if (text.startsWith(QLatin1String("/*"))
        || !StringUtility::splitPair(text, QStringLiteral(":"), key, value) || key.isEmpty()) {
        // Text without a usable key, such as ":red", is logged and kept as raw instead of being
        // lost.
        qCritical("wrong style:%s", qUtf8Printable(text));
        section.properties.append({text, QString(), true});
        return;
    }
    section.properties.append({key, value, false});
}

QString StyleSheetUtil::toStyleSheet(const QVector<StyleSheetSection>& sections)
{
    QString sheet;
    for (const StyleSheetSection& section : sections) {
        // A raw section has its whole text in selector and gets no braces.
        if (section.raw) {
            sheet += section.selector + QLatin1Char('\n');
            continue;
        }
        sheet += section.selector + QLatin1String("\n{\n");
        for (const StyleSheetProperty& property : section.properties) {
            // The two-argument arg() fills both places in one pass, so a "%2" within the key is
            // not replaced by the value.
            if (!property.raw)
                sheet += QStringLiteral("%1:%2;\n").arg(property.key, property.value);
            else if (property.key.startsWith(QLatin1String("/*")))
                sheet += property.key + QLatin1Char('\n');
            else
                sheet += property.key + QLatin1String(";\n");
        }
        sheet += QLatin1String("}\n");
    }
    return sheet;
}

void StyleSheetUtil::setProperty(
    QVector<StyleSheetSection>& sections, const QString& selector, const QString& key, const QString& value)
{
    // The first section with this selector takes the change; later ones with the same selector are
    // left alone. The whole selector text is compared, so "QLabel" does not match "QLabel,
    // QPushButton".
    for (StyleSheetSection& section : sections) {
        if (section.raw || section.selector.compare(selector, Qt::CaseInsensitive) != 0)
            continue;
        for (StyleSheetProperty& property : section.properties) {
            if (!property.raw && property.key.compare(key, Qt::CaseInsensitive) == 0) {
                // Replaced in place, so the property keeps its position among the others.
                property.value = value;
                return;
            }
        }
        // The rule exists but lacks the key: setting color in "QLabel{margin:0}" gives margin
        // first, then color.
        section.properties.append({key, value, false});
        return;
    }
    // No rule matched, so a new one goes at the end of the sheet.
    StyleSheetSection section;
    section.selector = selector.trimmed();
    section.properties.append({key, value, false});
    sections.append(section);
}
