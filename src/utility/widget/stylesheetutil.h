#pragma once

#include <QString>
#include <QVector>

class QWidget;

// One declaration of a rule. A declaration that is not of the form key:value, and a comment, is
// kept as written in `key` with `raw` set, so that a rewrite never drops it.
struct StyleSheetProperty
{
    QString key;
    QString value;
    bool raw = false;

    bool operator==(const StyleSheetProperty& other) const
    {
        return key == other.key && value == other.value && raw == other.raw;
    }
};

// One rule of a style sheet: its selector and its declarations in the order read or added.
struct StyleSheetSection
{
    QString selector; // trimmed, e.g. "QPushButton:hover"
    QVector<StyleSheetProperty> properties;
    // Text outside any rule that is not a rule itself (a comment, stray text): written back as is.
    bool raw = false;

    bool operator==(const StyleSheetSection& other) const
    {
        return selector == other.selector && properties == other.properties && raw == other.raw;
    }
};

// Changes single properties of a widget's style sheet without rewriting the rest: the sheet is
// parsed into rules, one property is set or added, and the sheet is written back in the line form
//
//   selector
//   {
//   key:value;
//   }
//
// Whatever the parser does not understand is kept.
class StyleSheetUtil
{
public:
    // Sets key to value in the rule of selector (both compared without letter case); adds the
    // property or the rule when missing, then applies the sheet to the widget.
    void changeStyle(QWidget* widget, const QString& selector, const QString& key, const QString& value);
    // The same for every "key:value" of a CSS text such as "color:red; font-size:12px;".
    void changeStyle(QWidget* widget, const QString& selector, const QString& style);

    static void setBackgroundColor(QWidget* widget, const QString& selector, const QString& color);
    static void setBorderImage(QWidget* widget, const QString& selector, const QString& image);
    static void setColor(QWidget* widget, const QString& selector, const QString& color);

    // Appends the rules of sheet to sections.
    void parseStyleSheet(const QString& sheet, QVector<StyleSheetSection>& sections);
    // Adds one declaration (without its ";") to the rule being read.
    void parseField(const QString& field, StyleSheetSection& section);
    static QString toStyleSheet(const QVector<StyleSheetSection>& sections);

    // Sets key to value in sections (the rule and the key compared without letter case).
    static void setProperty(QVector<StyleSheetSection>& sections, const QString& selector, const QString& key,
        const QString& value);
};
