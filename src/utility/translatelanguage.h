#pragma once

#include <QDomDocument>
#include <QObject>
#include <QString>

// The table of message-box texts, titles and unit words: language/languagesdoc.xml beside the
// program, one element per key (attribute "id") with an "en" and a "cn" child. Loaded once, on
// first use; the lookups run on the GUI thread.
class Translatelanguage : public QObject
{
    Q_OBJECT
public:
    enum LanguageType
    {
        ByRole = 0, // "cn" in the student build, "en" in the teacher build
        English = 1,
        Chinese = 2,
    };

    // The one table of the process, loaded from the file beside the program before it is returned.
    static Translatelanguage* instance();

    // A table of its own; empty until init loads it.
    Translatelanguage() = default;

    // Loads the file beside the program / the given file. A file that cannot be read or parsed
    // leaves the table empty.
    void init();
    void init(const QString& filePath);

    // The text of key in the language; empty when the table is empty, the key is absent, or the
    // first element with that key lacks the language's child.
    QString getText(const QString& key, int type = ByRole) const;

private:
    QDomDocument m_document;
};
