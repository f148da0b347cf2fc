#pragma once

#include <QObject>
#include <QString>

class QAbstractButton;

// Gives every button of the program a name a screen reader can say, as it is polished or its tool
// tip changes: its tool tip's text (markup removed, also as its description) where it has one;
// else, for a button that shows no text of its own, a translated name chosen by its object name,
// which then serves as its tool tip too. A name set in a form or in code is kept.
class AccessibleNames : public QObject
{
    Q_OBJECT
public:
    // Watches the application's buttons from now on; once per application.
    static void install();

    // Names one button by the rules above.
    static void nameButton(QAbstractButton* button);
    // The text of a tool tip without its markup.
    static QString plainText(const QString& text);
    // The translated name of a button without text or tool tip, by its object name; empty when
    // there is none.
    static QString nameFor(const QString& objectName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit AccessibleNames(QObject* parent);
};
